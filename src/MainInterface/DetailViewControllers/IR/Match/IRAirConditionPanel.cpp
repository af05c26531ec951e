#include "MainInterface/DetailViewControllers/IR/Match/IRAirConditionPanel.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

#include "MainInterface/DetailViewControllers/IR/IRScreenKit.h"
#include "MainInterface/DetailViewControllers/IR/Study/IRStudyKit.h"
#include "platform/log.h"
#include "platform/qt/pictures.h"
#include "platform/ui/animation.h"
#include "platform/ui/text_style.h"

using namespace lintel::platform;
using lintel::ir::IRAirConditionState;

namespace {

struct KeySpec {
  const char* property;
  int tag;
  const char* titleKey;
};
// By tag.
const KeySpec kKeys[7] = {
    {"powerBtn", 1, "power"},          {"modeBtn", 2, "mode"},
    {"windSpeedBtn", 3, "windSpeed"},  {"manualBtn", 4, "manualWindDir"},
    {"autoBtn", 5, "autoWindDir"},     {"temperatureUpBtn", 6, "temperatureUp"},
    {"temperatureDownBtn", 7, "temperatureDown"},
};
const char* const kRowLabels[3][2] = {
    {"modeLabel", "mode"}, {"windSpeedLabel", "windSpeed"}, {"windDirectionLabel", "windDir"}};
const char* const kRowPictures[3] = {"modeImageView", "windSpeedImageView", "windDirectionImageView"};

// The height of a line of `text` in `font` at `pixels` (the font that draws its characters
// counts: Chinese ones come from a taller font than the Latin one).
double lineHeight(QFont font, double pixels, const QString& text) {
  font.setPixelSize(std::max(1, int(std::lround(pixels))));
  const QFontMetrics fm(font);
  return std::max(fm.height(), fm.boundingRect(text).height());
}

// The room a line of "temper" leaves in its row: kPartGap to the key above and to the key below,
// and a point that centring the line on whole points may give to one side.
constexpr double kTemperatureRowMargins = 2 * IRAirConditionPanel::kPartGap + 1;

// The least height of the row of `text` ("temper") between the temperature keys: a line at the
// kit's least size and its margins.
double leastTemperatureRow(const QString& text) {
  return lineHeight(QFont(), lintel::platform::kLeastFontSize, text) + kTemperatureRowMargins;
}

}  // namespace

QString IRAirConditionPanel::temperatureFontFamily() {
  static const QString family = [] {
    if (QFontDatabase::families().contains(kTemperatureFontFamily)) return QString(kTemperatureFontFamily);
    const int id = QFontDatabase::addApplicationFont(kTemperatureFontFile);
    if (id >= 0 && !QFontDatabase::applicationFontFamilies(id).isEmpty())
      return QFontDatabase::applicationFontFamilies(id).front();
    LINTEL_LOGW("ir", "the font %s is not installed: the temperature uses the system font", kTemperatureFontFamily);
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
  }();
  return family;
}

IRAirConditionPanel::IRAirConditionPanel(QWidget* parent, std::shared_ptr<IRAirCondition> device,
                                         IRAirConditionState initial, FrameSender sender)
    : QWidget(parent), device_(std::move(device)), state_(initial), sender_(std::move(sender)) {
  setObjectName("airConditionPanel");
  if (!device_) device_ = std::make_shared<IRAirCondition>();
  for (int i = 0; i < 7; ++i) {
    Button* b = ir_study::makeKey(this, ir_screens::text(kKeys[i].titleKey), kKeys[i].tag);
    b->setObjectName(kKeys[i].property);
    const int tag = kKeys[i].tag;
    connect(b, &Button::touchUpInside, this, [this, tag] { press(tag); });
    keys_[i] = b;
  }
  temL_ = new Label(ir_screens::text("temper"), this);
  temL_->setObjectName("temL");
  temL_->setAlignment(Qt::AlignCenter);
  showDetailView_ = new ImageView(this);
  showDetailView_->setObjectName("showDetailView");
  for (int i = 0; i < 3; ++i) {
    auto* l = new Label(ir_screens::text(kRowLabels[i][1]), showDetailView_);
    l->setObjectName(kRowLabels[i][0]);
    l->setTextColor(Qt::white);
    l->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    rowLabels_[i] = l;
    auto* p = new ImageView(showDetailView_);
    p->setObjectName(kRowPictures[i]);
    p->setContentMode(ImageView::ScaleAspectFit);
    rowPictures_[i] = p;
  }
  temperatureNumberLabel_ = new Label(showDetailView_);
  temperatureNumberLabel_->setObjectName("temperatureNumberLabel");
  temperatureNumberLabel_->setTextColor(Qt::white);
  temperatureNumberLabel_->setAlignment(Qt::AlignCenter);
  QFont number(temperatureFontFamily());
  number.setPixelSize(20);
  temperatureNumberLabel_->setFont(number);
}

Button* IRAirConditionPanel::keyWithTag(int tag) const {
  return tag >= 1 && tag <= 7 ? keys_[tag - 1].data() : nullptr;
}

void IRAirConditionPanel::press(int tag) {
  state_.press(tag, *device_);
  refresh();
}

void IRAirConditionPanel::refresh() {
  const std::uint8_t temperature = device_->currentAirConditionTemperature();
  const auto frame = state_.frameState(temperature);
  showState(lintel::ir::airConditionDisplay(state_, temperature));
  if (sender_) sender_(frame);
}

void IRAirConditionPanel::setPicture(ImageView* view, QString& current, const std::optional<std::string>& name) {
  if (!name || !view) return;
  current = QString::fromStdString(*name);
  if (current.isEmpty()) view->setImage(QPixmap());
  else view->setImageNamed(current);
}

void IRAirConditionPanel::showState(const lintel::ir::IRAirConditionDisplay& d) {
  setPicture(rowPictures_[0], modePicture_, d.modePicture);
  if (d.temperatureText) temperatureNumberLabel_->setText(QString::fromStdString(*d.temperatureText));
  setPicture(rowPictures_[1], windSpeedPicture_, d.windSpeedPicture);
  setPicture(rowPictures_[2], windDirectionPicture_, d.windDirectionPicture);
}

IRAirConditionPanel::Frames IRAirConditionPanel::frames(double W, double H, bool portrait) {
  Frames f;
  const double g = 0.05 * W;
  const double w = (W - 5 * g) / 4;
  const double h = 0.1 * H;
  const double P = 0.3 * H;
  const double inner = 0.1 * P;
  const double row = 0.2 * P;
  const double gap = (P - 0.2 * P) / 6;
  double y = gap;
  f.power = QRectF(g, y, w, h);
  y += h + gap;
  f.display = QRectF(g, y, W - 2 * g, P);
  y += P + gap;
  QRectF* rowKeys[4] = {&f.manual, &f.windSpeed, &f.mode, &f.autoDir};
  for (int i = 0; i < 4; ++i) *rowKeys[i] = QRectF(g + i * (w + g), y, w, h);
  y += h + gap;
  const double cx = (W - w) / 2;
  // "temper" keeps kPartGap from the keys above and below it: its row grows to a line at the
  // least size and the gaps (the panel's foot leaves 0.08 H below the last key for it).
  const double temperatureRow = std::max(row, leastTemperatureRow(ir_screens::text("temper")));
  f.temperatureUp = QRectF(cx, y, w, h);
  f.temL = QRectF(cx, y + h, w, temperatureRow);
  f.temperatureDown = QRectF(cx, y + h + temperatureRow, w, h);
  // The rows and the number keep their proportions of P and W, inside the picture's inner area:
  // where 0.1·P would put them on its bevel or its inner frame line, they start past the line.
  const QRectF area = pictureInnerArea(f.display.size());
  const double left = std::max(inner, area.left());
  const double rows[3] = {0.1 * P, 0.4 * P, 0.7 * P};
  for (int i = 0; i < 3; ++i) {
    const double top = std::clamp(rows[i], area.top(), std::max(area.top(), area.bottom() - row));
    // A picture stands one gap right of its name's 0.15 W.
    f.labels[i] = QRectF(left, top, 0.15 * W, row);
    f.pictures[i] = QRectF(left + 0.15 * W + kPartGap, top, row, row);
  }
  // The number's square grows with the panel's height while its right edge comes from the
  // width: in a tall, narrow window it would reach over the pictures' column, so it starts one
  // gap right of that column at the most.
  const double picturesRight = f.pictures[0].right();
  const double top = std::max(inner, area.top());
  const double right = std::min(f.display.width() - (0.15 * f.display.width() + 2 * inner), area.right());
  const double side = std::max(0.0, std::min({(portrait ? 0.6 : 0.75) * P, area.bottom() - top,
                                               right - (picturesRight + kPartGap)}));
  f.temperatureNumber = QRectF(right - side, top, side, side);
  return f;
}

QRectF IRAirConditionPanel::pictureInnerArea(QSizeF display) {
  // ic_air_bg is drawn stretched from 300 x 150: its bevel and its inner frame line end 10 in.
  const double x = display.width() * 10 / 300, y = display.height() * 10 / 150;
  return QRectF(x, y, std::max(0.0, display.width() - 2 * x), std::max(0.0, display.height() - 2 * y));
}

void IRAirConditionPanel::layoutFor(double W, double H, bool portrait, double duration) {
  const Frames f = frames(W, H, portrait);
  std::vector<AnimationTrack> tracks;
  auto place = [&](QWidget* v, const QRectF& r) {
    if (!v) return;
    if (auto* b = qobject_cast<Button*>(v)) b->setCornerRadius(0.1 * r.height());
    if (duration > 0) tracks.push_back(animateGeometry(v, r.toRect()));
    else v->setGeometry(r.toRect());
  };
  const QRectF* keyFrames[7] = {&f.power, &f.mode, &f.windSpeed, &f.manual, &f.autoDir, &f.temperatureUp,
                                &f.temperatureDown};
  for (int i = 0; i < 7; ++i) place(keys_[i], *keyFrames[i]);
  place(temL_, f.temL);
  place(showDetailView_, f.display);
  for (int i = 0; i < 3; ++i) {
    place(rowLabels_[i], f.labels[i]);
    place(rowPictures_[i], f.pictures[i]);
  }
  place(temperatureNumberLabel_, f.temperatureNumber);
  if (!tracks.empty()) animate(duration, std::move(tracks), {}, this);
  // Pictures are drawn at their views' new sizes.
  showDetailView_->resize(f.display.size().toSize());
  showDetailView_->setImageNamed("ic_air_bg");
  for (int i = 0; i < 3; ++i) rowPictures_[i]->resize(f.pictures[i].size().toSize());
  const QString* names[3] = {&modePicture_, &windSpeedPicture_, &windDirectionPicture_};
  for (int i = 0; i < 3; ++i)
    if (!names[i]->isEmpty()) rowPictures_[i]->setImageNamed(*names[i]);
  resetFontSize(f);
}

void IRAirConditionPanel::resetFontSize(const Frames& f) {
  const double font = ir_study::fittedKeyFontSize(f.power.size());
  for (auto& k : keys_)
    if (k) k->setFontSize(font);
  // A label among the keys or on the panel takes the keys' size, or less where its words would
  // run out of its frame (into the key under it, past the picture beside it).
  auto fitted = [font](Label* l, const QRectF& box) {
    QFont probe = l->font();
    l->setFontSize(std::max(double(lintel::platform::kLeastFontSize),
                            std::min(font, ir_study::fittedPixelSize(probe, l->text(), box.size()))));
  };
  // "temper" also keeps kPartGap from the keys above and below it: its line is that much lower
  // than its row.
  {
    QFont probe = temL_->font();
    double size = std::round(std::min(font, ir_study::fittedPixelSize(probe, temL_->text(), f.temL.size())));
    while (size > lintel::platform::kLeastFontSize && lineHeight(probe, size, temL_->text()) > f.temL.height() - kTemperatureRowMargins)
      --size;
    temL_->setFontSize(std::max(double(lintel::platform::kLeastFontSize), size));
  }
  for (int i = 0; i < 3; ++i) fitted(rowLabels_[i], f.labels[i]);
  // The number is fitted on "22", its own text put back afterwards.
  const QString own = temperatureNumberLabel_->text();
  QFont number(temperatureFontFamily());
  number.setPixelSize(20);
  temperatureNumberLabel_->setText(QStringLiteral("22"));
  number.setPixelSize(int(ir_study::fittedPixelSize(number, QStringLiteral("22"), f.temperatureNumber.size())));
  temperatureNumberLabel_->setFont(number);
  temperatureNumberLabel_->setText(own);
}

void IRAirConditionPanel::setTheBtnsNormalBackImage() {
  for (auto& k : keys_)
    if (k) k->setBackgroundImage(imageNamed("btn_studied"), StateNormal);
}
