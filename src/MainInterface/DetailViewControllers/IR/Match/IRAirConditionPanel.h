// The air conditioner's control panel, shared by its matching screen and its remote: the seven
// keys (power above, the display, a row of four, the temperature column below) and the display
// ("ic_air_bg" with the mode, wind-speed and direction pictures and the temperature number).
//
// The panel holds the control state and the device whose temperature it changes. Every key
// press changes the state, shows it and asks the owner, through the frame sender, to send the
// state frame with that key's tag; refresh() does the last two without a key (tag 0 at first).
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "MainInterface/DetailViewControllers/IR/Data/IRAirConditionCore.h"
#include "platform/ui/controls.h"

class IRAirConditionPanel : public QWidget {
  Q_OBJECT
 public:
  using FrameSender = std::function<void(const lintel::ir::IRAirConditionFrameState&)>;

  // The family of the temperature number's font: a seven-segment display face from Debian's
  // fonts-dseg; the system font stands in where it is not installed.
  static constexpr const char* kTemperatureFontFamily = "DSEG7 Classic";
  static constexpr const char* kTemperatureFontFile = "/usr/share/fonts/truetype/dseg/DSEG7Classic-Regular.ttf";
  // The family that the temperature number uses on this machine.
  static QString temperatureFontFamily();

  IRAirConditionPanel(QWidget* parent, std::shared_ptr<IRAirCondition> device,
                      lintel::ir::IRAirConditionState initial, FrameSender sender);

  const lintel::ir::IRAirConditionState& state() const { return state_; }
  const std::shared_ptr<IRAirCondition>& device() const { return device_; }

  // The key of a tag (1 to 7), or null.
  lintel::platform::Button* keyWithTag(int tag) const;
  lintel::platform::Label* temperatureNumberLabel() const { return temperatureNumberLabel_; }
  lintel::platform::ImageView* showDetailView() const { return showDetailView_; }
  // The picture each row shows now ("" when none).
  const QString& modePicture() const { return modePicture_; }
  const QString& windSpeedPicture() const { return windSpeedPicture_; }
  const QString& windDirectionPicture() const { return windDirectionPicture_; }

  // theFunctionalBtnClick: / theAirConditionBtnClick:
  void press(int tag);
  // refreshTheAirconditionShowingInformation: shows the state, then hands the state frame over.
  void refresh();

  // Lays the panel out for a screen W wide with H points below the bars and the help view
  // (resetBtnFrame, then resetFontSize), animated over `duration`.
  void layoutFor(double W, double H, bool portrait, double duration);
  // setTheBtnsNormalBackImage: every key's normal background "btn_studied".
  void setTheBtnsNormalBackImage();

  // The least room between two neighbouring parts on the panel picture.
  static constexpr double kPartGap = 4;
  // Where the parts lie for a screen W x H (in the panel's coordinates).
  struct Frames {
    QRectF power, display, manual, windSpeed, mode, autoDir, temperatureUp, temL, temperatureDown;
    QRectF labels[3], pictures[3], temperatureNumber;  // inside the display
  };
  static Frames frames(double W, double H, bool portrait);
  // The part of the panel picture (ic_air_bg) inside its bevel and inner frame line, for the
  // display's size: what is drawn on the picture lies there.
  static QRectF pictureInnerArea(QSizeF display);

 private:
  void showState(const lintel::ir::IRAirConditionDisplay& display);
  void setPicture(lintel::platform::ImageView* view, QString& current, const std::optional<std::string>& name);
  void resetFontSize(const Frames& f);

  std::shared_ptr<IRAirCondition> device_;
  lintel::ir::IRAirConditionState state_;
  FrameSender sender_;
  QPointer<lintel::platform::Button> keys_[7];
  QPointer<lintel::platform::Label> temL_;
  QPointer<lintel::platform::ImageView> showDetailView_;
  QPointer<lintel::platform::Label> rowLabels_[3];
  QPointer<lintel::platform::ImageView> rowPictures_[3];
  QPointer<lintel::platform::Label> temperatureNumberLabel_;
  QString modePicture_, windSpeedPicture_, windDirectionPicture_;
};
