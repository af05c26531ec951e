/*
 * Lists a door viewer's rings and lets the user page, open and delete them. Requests go out
 * through ZOVovizizoRuzeveziz without returning rows; the replies arrive at the visitorBlock that
 * loadData sets on the shared model, and onReply merges them into mDataArray_ and reloads the
 * table. A reply does not say which pull asked for it, so isHeadRefresh_, set before the request,
 * decides whether the list starts again or grows. Deletions change the list at once, without
 * waiting for an answer.
 */
#include "MainInterface/DetailViewControllers/Divirad/VisitorlogViewController.h"

#include <QDateTime>
#include <QLocale>

#include "Common/MessageTips.h"
#include "MainInterface/DetailViewControllers/Divirad/PicShowController.h"
#include "MainInterface/DetailViewControllers/Divirad/ViewerBackButton.h"
#include "MainInterface/DetailViewControllers/Divirad/ViewerListPages.h"
#include "MainInterface/DetailViewControllers/Divirad/YKDiviradModel.h"
#include "platform/qt/localized_text.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/text_style.h"
#include "viewer/Call/transportapi/ZOVovizizoRuzeveziz.h"

using namespace lintel::platform;

namespace {
}  // namespace

// ---- the row ------------------------------------------------------------------------------------

VisitorlogCell::VisitorlogCell(const QString& reuseIdentifier) : TableViewCell(StyleDefault, reuseIdentifier) {
  imgView_ = new ImageView(contentView());
  imgView_->setObjectName(QStringLiteral("imgView"));
  imgView_->setContentMode(ImageView::ScaleAspectFit);
  txtLabel_ = new Label(contentView());
  txtLabel_->setObjectName(QStringLiteral("txtLabel"));
  txtLabel_->setFontSize(15);
  detailLabel_ = new Label(contentView());
  detailLabel_->setObjectName(QStringLiteral("detailLabel"));
  detailLabel_->setFontSize(13);
  detailLabel_->setTextColor(kSecondaryTextColor);
}

void VisitorlogCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const int w = contentView()->width();
  // The picture ends at 51 and the texts start at 62; their width of w - 72 leaves 10 points free
  // at the right.
  imgView_->setGeometry(10, 7, 41, 41);
  txtLabel_->setGeometry(62, 6, w - 72, 22);
  detailLabel_->setGeometry(62, 30, w - 72, 18);
}

void VisitorlogCell::setData(const std::shared_ptr<RingS>& ring) {
  data_ = ring;
  if (!ring) return;
  layoutSubviews();  // the picture is drawn at its view's size
  imgView_->setImageNamed(QStringLiteral("call_0"));
  detailLabel_->setText(QLocale(QStringLiteral("zh_CN"))
                            .toString(QDateTime::fromSecsSinceEpoch(ring->ringtime() / 1000),
                                      QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

// ---- the screen ---------------------------------------------------------------------------------

VisitorlogViewController::VisitorlogViewController(QObject* parent) : ZqDefaultViewController(parent) {}

void VisitorlogViewController::viewDidLoad() {
  ZqDefaultViewController::viewDidLoad();
  setTitle(text("visitorsrecord"));
  setViewerGround(view(), QStringLiteral("white"));
  mTableView_ = new TableView(TableViewStyle::Plain, view());
  mTableView_->setObjectName(QStringLiteral("visitorTable"));
  mTableView_->setGeometry(view()->rect());
  mTableView_->setBackgroundColor(Qt::white);
  mTableView_->setTableFooterView(lintel::viewer::emptyTableFooter());
  mTableView_->setDataSource(this);
  mTableView_->setDelegate(this);
  mTableView_->addHeaderRefresh([this] { updateData(); });
  mTableView_->addFooterRefresh([this] { loadMoreData(); });

  auto* back = viewerBackButton(QStringLiteral("visitorBackButton"));
  connect(back, &Button::touchUpInside, this, [this] { comeBack(); });
  navigationItem()->setLeftBarButtonItem(new BarButtonItem(back));
  auto* trash = new Button;
  trash->setObjectName(QStringLiteral("trashButton"));
  trash->setGeometry(0, 0, 30, 30);
  trash->setImage(imageNamed(QStringLiteral("icon_Trash_normal"), QSize(30, 30)));
  connect(trash, &Button::touchUpInside, this, [this] { deleBtnAct(); });
  trashBtn_ = trash;
  navigationItem()->setRightBarButtonItem(new BarButtonItem(trash));
  // Comes last, since a reply reloads the table and needs it in place.
  loadData();
}

void VisitorlogViewController::viewDidLayoutSubviews() {
  ZqDefaultViewController::viewDidLayoutSubviews();
  // The table fills the screen's view, which starts under the bar: the "loading more" row at
  // its foot stays on the screen.
  if (mTableView_) mTableView_->setGeometry(view()->rect());
}

void VisitorlogViewController::loadData() {
  QPointer<VisitorlogViewController> self(this);
  // The model is shared and this assignment replaces the block set before. The guarded pointer
  // makes a reply that comes after the screen has gone do nothing.
  YKDiviradModel::sharedIndtanced().visitorBlock = [self](std::shared_ptr<DoorBellList> list) {
    if (self && list) self->onReply(list);
  };
  // The 48 hours before now, now being when the screen asked.
  const std::int64_t now = YKDiviradModel::sharedIndtanced().now().toSecsSinceEpoch();
  // The time is fixed now but deviceBid_ is read when the request goes out. isHeadRefresh_ is
  // still false on a fresh screen, so the first page is appended to an empty list, and an empty
  // page then brings no "no more" tip.
  mainQueue().postAfter(Millis(200), [self, now] {
    if (self) self->requestFirstPage(now);
  });
}

void VisitorlogViewController::requestFirstPage(std::int64_t nowSecs) {
  // The start is in milliseconds: for second 1700000000 it is 1700000000000 - 172800000 =
  // 1699827200000. The end is passed as 0 here, whereas loadMoreData passes a real one.
  ZOVovizizoRuzeveziz::ostraGetRingRecordList(deviceBid_, nowSecs * 1000 - kWindowMs, 0, kPageSize);
}

void VisitorlogViewController::updateData() {
  // Set before the request, because onReply reads it when the answer comes.
  isHeadRefresh_ = true;
  requestFirstPage(YKDiviradModel::sharedIndtanced().now().toSecsSinceEpoch());
}

void VisitorlogViewController::loadMoreData() {
  isHeadRefresh_ = false;
  // Without a row there is no time to page back from. No request goes out, so no reply would end
  // the pull; it is ended here.
  if (mDataArray_.isEmpty()) {
    if (mTableView_ && mTableView_->refreshFooter()) mTableView_->refreshFooter()->endRefreshing();
    return;
  }
  // The last row has to be the oldest for this to page back. With t = 1700000000000 the window
  // runs from 1699827200000 to 1699999999999; ending 1 ms earlier keeps the oldest row from being
  // asked for again.
  const std::int64_t t = mDataArray_.last()->ringtime();
  ZOVovizizoRuzeveziz::ostraGetRingRecordList(deviceBid_, t - kWindowMs, t - 1, kPageSize);
}

void VisitorlogViewController::onReply(const std::shared_ptr<DoorBellList>& list) {
  // A reply without rings counts as an empty page: after a pull at the top it empties the list,
  // after one at the bottom it changes no rows.
  lintel::viewer::takeListPage(this, mTableView_, isHeadRefresh_, mDataArray_,
                               list->rings().value_or(QList<std::shared_ptr<RingS>>{}));
  mTableView_->reloadData();
}

// ---- the table ----------------------------------------------------------------------------------

int VisitorlogViewController::tableViewNumberOfRowsInSection(TableView*, int) { return int(mDataArray_.size()); }

double VisitorlogViewController::tableViewHeightForRowAtIndexPath(TableView*, IndexPath) { return 55; }

TableViewCell* VisitorlogViewController::tableViewCellForRowAtIndexPath(TableView* tv, IndexPath ip) {
  // A reused cell still carries another row's ring, so the name and the data are set again each
  // time.
  auto* cell = qobject_cast<VisitorlogCell*>(tv->dequeueReusableCellWithIdentifier(QStringLiteral("VisitorlogCell")));
  if (!cell) cell = new VisitorlogCell;
  cell->txtLabel()->setText(deviceName_);
  // value() gives a null ring for a row outside the list, which setData accepts.
  cell->setData(mDataArray_.value(ip.row));
  cell->layoutSubviews();
  return cell;
}

QString VisitorlogViewController::tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(TableView*, IndexPath) {
  return text("delete");
}

void VisitorlogViewController::tableViewCommitEditingStyle(TableView* tv, EditingStyle style, IndexPath ip) {
  if (style != EditingStyle::Delete || ip.row < 0 || ip.row >= mDataArray_.size()) return;
  // The ring leaves the list before the table removes its row, so that the row count the table
  // asks for already fits.
  const auto ring = mDataArray_.takeAt(ip.row);
  ZOVovizizoRuzeveziz::ostraDelRingRecordWithBid(ring->bid(), {ring->fid()}, 0);
  tv->deleteRowsAtIndexPaths({ip});
}

void VisitorlogViewController::tableViewDidSelectRowAtIndexPath(TableView* tv, IndexPath ip) {
  tv->deselectRowAtIndexPath(ip, true);
  // A row without a ring, or a screen outside a navigation controller, opens nothing.
  const auto ring = mDataArray_.value(ip.row);
  NavigationController* nav = navigationController();
  if (!ring || !nav) return;
  const QUrl url = ZOVovizizoRuzeveziz::ostraGetRingPictureUrl(ring->bid(), ring->fid());
  nav->pushViewController(PicShowController::withPictures({url.toString()}, 0, PicShowController::UrlMode), true);
}

// ---- delete all ---------------------------------------------------------------------------------

void VisitorlogViewController::deleBtnAct() {
  QPointer<VisitorlogViewController> self(this);
  auto* alert = new AlertView(text("sureToRemove"), QString(), nullptr, text("cancel"), {text("sure")});
  alert->setObjectName(QStringLiteral("deleteAllAlert"));
  // The actions follow the order of the buttons: cancel has an empty one, "sure" the one that
  // deletes. The alert may outlive the screen, hence the check of self.
  alert->setDelegate(new AlertButtonActions(alert, {{}, [self] {
                                                      if (!self) return;
                                                      // Deleting all names the device with an empty id
                                                      // list and 2 as the last argument; deleting one row
                                                      // passes its id and 0.
                                                      ZOVovizizoRuzeveziz::ostraDelRingRecordWithBid(self->deviceBid_, {}, 2);
                                                      self->mDataArray_.clear();
                                                      self->mTableView_->reloadData();
                                                    }}));
  alert->show();
}

void VisitorlogViewController::comeBack() {
  if (NavigationController* nav = navigationController()) nav->popViewControllerAnimated(true);
}
