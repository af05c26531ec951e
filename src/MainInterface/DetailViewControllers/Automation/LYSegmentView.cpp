#include "MainInterface/DetailViewControllers/Automation/LYSegmentView.h"

#include <QMouseEvent>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <stdexcept>

#include "platform/log.h"
#include "platform/ui/text_style.h"

using namespace lintel::platform;

const QColor LYOneItemView::kNormalColor(250, 250, 250);
const QColor LYOneItemView::kSelectedColor(0x1B, 0x6F, 0x80);  // a teal that reads on white and under white (5.5:1)

namespace {

// The items' titles are drawn at this size where the items have the room.
constexpr int kTitleSize = 14;
// The back view's margin at each side of the strip, and the least it gives way to.
constexpr int kSideInset = 15;
constexpr int kLeastSideInset = 2;

// The room an item needs for `title` at `fm`: the title and kTitleInset on either side of it,
// past the 1-point divider at the item's left.
int itemNeed(const QFontMetrics& fm, const QString& title) {
  return fm.horizontalAdvance(title) + 2 * LYSegmentView::kTitleInset + 1;
}

// Where an item's title lies: kTitleInset inside the divider at its left (its first point, or
// the strip's outline at its start) and the next one at its right (just past it, or the strip's
// end). The title shrinks to keep that room (its label fits its words to its width), down to the
// kit's least size; only an item too narrow for its title even at that size gives up the inset,
// on both sides alike and no more than the title needs, so that the title stays whole.
QRect titleFrame(const QRect& item, QFont font, const QString& title) {
  font.setPixelSize(kLeastFontSize);
  const int room = item.width() - 1 - QFontMetrics(font).horizontalAdvance(title);
  const int inset = std::clamp(room / 2, 0, LYSegmentView::kTitleInset);
  return item.adjusted(inset + 1, 0, -inset, 0);
}

// The largest size, from the full one down to the least, at which `label`'s title fits its width.
int sizeThatFits(const Label* label) {
  QFont font = label->font();
  const int width = label->contentsRect().width();
  for (int px = kTitleSize; px > kLeastFontSize; --px) {
    font.setPixelSize(px);
    if (QFontMetrics(font).horizontalAdvance(label->text()) <= width) return px;
  }
  return kLeastFontSize;
}

void requireTwoTitles(const QStringList& titles) {
  if (titles.size() < 2) throw std::invalid_argument("items count error: items count at least 2");
}

}  // namespace

LYOneItemView::LYOneItemView(const QRect& frame, std::int64_t index, const QString& title, bool isSelected,
                             QWidget* parent)
    : QWidget(parent), index_(index), isSelected_(isSelected) {
  setGeometry(frame);
  setObjectName(QString("item%1").arg(index));
  titleLabel_ = new Label(this);
  titleLabel_->setObjectName("titleLabel");
  titleLabel_->setAlignment(Qt::AlignCenter);
  titleLabel_->setFontSize(kTitleSize);
  titleLabel_->setAdjustsFontSizeToFitWidth(true);  // narrow days (a timer row's strip) shrink their names
  titleLabel_->setText(title);
  placeTitle();
  titleLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
  resetTheColors();
}

void LYOneItemView::resetTheColors() {
  background_ = isSelected_ ? selectedColor_ : normalColor_;
  titleLabel_->setTextColor(isSelected_ ? normalColor_ : selectedColor_);
  update();
}

void LYOneItemView::resetTheNormalColor(const QColor& normal, const QColor& selected) {
  normalColor_ = normal;
  selectedColor_ = selected;
  resetTheColors();
}

void LYOneItemView::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  isSelected_ = !isSelected_;
  resetTheColors();
  if (delegate_) delegate_->itemViewStateChanged(this, index_, isSelected_);
}

void LYOneItemView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), background_);
}

void LYOneItemView::resizeEvent(QResizeEvent*) { placeTitle(); }

void LYOneItemView::placeTitle() { titleLabel_->setGeometry(titleFrame(rect(), titleLabel_->font(), titleLabel_->text())); }

LYSegmentView::LYSegmentView(const QRect& frame, const QStringList& titles, bool roundRect, QWidget* parent)
    : QWidget(parent), titlesArray_(titles), roundRect_(roundRect) {
  requireTwoTitles(titles);
  setGeometry(frame);
  backView_ = new View(this);
  backView_->setObjectName("backView");
  backView_->setBackgroundColor(Qt::white);
  for (int i = 0; i < titles.size(); ++i) {
    auto* item = new LYOneItemView(QRect(), i, titles[i], false, backView_);
    item->setDelegate(this);
    itemViewArray_.push_back(item);
  }
  for (int i = 0; i < titles.size(); ++i) {
    auto* line = new View(backView_);
    line->setObjectName(QString("line%1").arg(i));
    line->setAttribute(Qt::WA_TransparentForMouseEvents);
    linesArray_.push_back(line);
    lineColors_.push_back(LYOneItemView::kSelectedColor);
    line->setBackgroundColor(lineColors_.back());
  }
  // The back view's border lies above its items, as a layer's border does: drawn by a view
  // over them (the back view itself paints it under them, where the items hide it).
  outline_ = new View(backView_);
  outline_->setObjectName("backViewBorder");
  outline_->setAttribute(Qt::WA_TransparentForMouseEvents);
  layoutItems();
}

int LYSegmentView::sideInset() const {
  // Each item wants its widest title at its full size, kTitleInset from its dividers. Where the
  // margins would leave the items less (a timer row's strip in a narrow window, where "We"
  // shrank to a few pixels), the margins give them their room, down to a sliver.
  int need = 0;
  if (!itemViewArray_.empty()) {
    QFont font = itemViewArray_.front()->titleLabel()->font();
    font.setPixelSize(kTitleSize);
    const QFontMetrics fm(font);
    for (const QString& title : titlesArray_) need = std::max(need, itemNeed(fm, title));
  }
  const int spare = (width() - need * int(itemViewArray_.size())) / 2;
  return std::clamp(spare, kLeastSideInset, kSideInset);
}

int LYSegmentView::widthForTitles(const QStringList& titles) {
  QFont font;
  font.setPixelSize(kTitleSize);
  const QFontMetrics fm(font);
  int need = 0;
  for (const QString& title : titles) need = std::max(need, itemNeed(fm, title));
  return need * int(titles.size()) + 2 * kLeastSideInset;
}

std::vector<int> LYSegmentView::itemEdges(int width) const {
  const std::size_t n = itemViewArray_.size();
  std::vector<int> edges(n + 1);
  const double w = double(width) / double(n);
  for (std::size_t i = 0; i <= n; ++i) edges[i] = int(i * w);
  // What each item needs for its title at the least size, kTitleInset from its dividers.
  QFont least = itemViewArray_.front()->titleLabel()->font();
  least.setPixelSize(kLeastFontSize);
  const QFontMetrics fm(least);
  std::vector<int> need(n);
  int total = 0;
  bool tooNarrow = false;
  for (std::size_t i = 0; i < n; ++i) {
    need[i] = itemNeed(fm, titlesArray_[int(i)]);
    total += need[i];
    tooNarrow = tooNarrow || edges[i + 1] - edges[i] < need[i];
  }
  // Where an equal share leaves a title too little room even at the least size (English days
  // beside a scene task's name in a narrow row: "We" is wider than "Fr"), each item takes the
  // room its title needs there and an equal part of what is left. Where even that is too
  // little, the items stay equal and the titles give up their inset.
  if (!tooNarrow || total > width) return edges;
  const int spare = width - total, count = int(n);
  for (int i = 0; i < count; ++i) edges[i + 1] = edges[i] + need[i] + spare * (i + 1) / count - spare * i / count;
  return edges;
}

void LYSegmentView::layoutItems() {
  const int h = 30;
  const int inset = sideInset();
  backView_->setGeometry(inset, (height() - h) / 2, std::max(0, width() - 2 * inset), h);
  backView_->setBorder(0.5, boardColor_);
  if (roundRect_) backView_->setCornerRadius(5);
  const std::vector<int> edges = itemEdges(backView_->width());
  for (std::size_t i = 0; i < itemViewArray_.size(); ++i) {
    const int x0 = edges[i], x1 = edges[i + 1];
    itemViewArray_[i]->setGeometry(x0, 0, x1 - x0, h);
    linesArray_[i]->setGeometry(x1, 0, 1, h);
    linesArray_[i]->raise();
  }
  // The titles at one size: the largest at which each fits its place (a strip's days read
  // alike, none a point smaller than its neighbours).
  int size = kTitleSize;
  for (auto* item : itemViewArray_) {
    item->placeTitle();
    size = std::min(size, sizeThatFits(item->titleLabel()));
  }
  for (auto* item : itemViewArray_) item->titleLabel()->setFontSize(size);
  outline_->setGeometry(backView_->rect());
  outline_->setBorder(0.5, boardColor_);
  if (roundRect_) outline_->setCornerRadius(5);
  outline_->raise();
  update();
}

void LYSegmentView::resetSelfFrame(const QRect& frame) {
  requireTwoTitles(titlesArray_);
  setGeometry(frame);
  layoutItems();
}

void LYSegmentView::setTheMode(std::uint64_t mode) {
  workMode_ = mode;
  for (std::size_t p = 0; p < itemViewArray_.size(); ++p) {
    itemViewArray_[p]->setIsSelected(((mode >> p) & 1u) != 0);
    itemViewArray_[p]->resetTheColors();
  }
  resetTheLinesColor();
}

void LYSegmentView::resetNormalColor(const QColor& normal, const QColor& selected) {
  for (auto* item : itemViewArray_) item->resetTheNormalColor(normal, selected);
  boardColor_ = selected;
  backView_->setBorder(0.5, boardColor_);
  outline_->setBorder(0.5, boardColor_);
  resetTheLinesColor();
}

QColor LYSegmentView::lineColor(std::size_t i) const { return i < lineColors_.size() ? lineColors_[i] : QColor(); }

void LYSegmentView::resetTheLinesColor() {
  // The last divider, at the right edge, keeps its colour; between items of unlike state a
  // divider keeps the colour it had.
  for (std::size_t i = 0; i + 1 < itemViewArray_.size(); ++i) {
    const LYOneItemView* a = itemViewArray_[i];
    const LYOneItemView* b = itemViewArray_[i + 1];
    if (a->isSelected() != b->isSelected()) continue;
    lineColors_[i] = a->isSelected() ? a->normalColor() : a->selectedColor();
    linesArray_[i]->setBackgroundColor(lineColors_[i]);
  }
}

void LYSegmentView::itemViewStateChanged(LYOneItemView*, std::int64_t index, bool isSelected) {
  resetTheLinesColor();
  const std::uint64_t bit = std::uint64_t(std::uint32_t(1) << (index & 31));
  if (isSelected)
    workMode_ |= bit;
  else
    workMode_ &= ~bit;
  LINTEL_LOGD("segment", "0x%02llx", static_cast<unsigned long long>(workMode_));
  if (auto* d = delegate_.get()) d->LYSegmentControlModeChanged(workMode_);
}
