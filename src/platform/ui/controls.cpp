#include "platform/ui/controls.h"
#include "platform/ui/text_style.h"

#include <algorithm>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleHints>
#include <QStyleOption>
#include <QTextBoundaryFinder>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>

#include "platform/qt/picture_shape.h"
#include "platform/qt/pictures.h"
#include "platform/table_texts.h"
#include "platform/ui/animation.h"
#include "platform/ui/wrapped_text.h"

namespace lintel::platform {

// ---- pinned palette colours

namespace {

// Puts the pinned colours of one widget back after each re-polish. A child of the widget.
class PalettePin : public QObject {
 public:
  explicit PalettePin(QWidget* w) : QObject(w), widget_(w) { w->installEventFilter(this); }
  void pin(QPalette::ColorRole role, QColor c) {
    colors_[role] = c;
    apply();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == widget_ && (e->type() == QEvent::StyleChange || e->type() == QEvent::Polish)) apply();
    return false;
  }

 private:
  void apply() {
    QPalette p = widget_->palette();
    bool changed = false;
    for (const auto& [role, c] : colors_) {
      if (p.isBrushSet(QPalette::Active, role) && p.color(QPalette::Active, role) == c &&
          p.color(QPalette::Inactive, role) == c)
        continue;
      p.setColor(role, c);
      changed = true;
    }
    if (changed) widget_->setPalette(p);
  }
  QWidget* widget_;
  std::map<QPalette::ColorRole, QColor> colors_;
};

constexpr char kPalettePinProperty[] = "lintelPalettePin";

}  // namespace

void setPinnedPaletteColor(QWidget* w, QPalette::ColorRole role, QColor c) {
  if (!w) return;
  auto* pin = static_cast<PalettePin*>(w->property(kPalettePinProperty).value<QObject*>());
  if (!pin) {
    pin = new PalettePin(w);
    w->setProperty(kPalettePinProperty, QVariant::fromValue(static_cast<QObject*>(pin)));
  }
  pin->pin(role, c);
}

// ---- View

View::View(QWidget* parent) : QWidget(parent) {}

void View::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() != QEvent::PaletteChange) return;
  // A window colour set on this view's own palette (not one it inherits) is its background,
  // unless it is the one taken before (setBackgroundColor() may have come since).
  const QPalette& p = palette();
  if (!p.isBrushSet(QPalette::Active, QPalette::Window)) return;
  const QColor c = p.color(QPalette::Active, QPalette::Window);
  if (c == paletteBackground_) return;
  paletteBackground_ = c;
  background_ = c;
  update();
}

void View::setBackgroundColor(QColor c) {
  background_ = c;
  update();
}
void View::setCornerRadius(double r) {
  radius_ = r;
  update();
}
void View::setBorder(double width, QColor color) {
  borderWidth_ = width;
  borderColor_ = color;
  update();
}
void View::setUserInteractionEnabled(bool on) { setAttribute(Qt::WA_TransparentForMouseEvents, !on); }

void View::paintEvent(QPaintEvent*) {
  if (background_.alpha() == 0 && (borderWidth_ <= 0 || borderColor_.alpha() == 0)) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QRectF r = QRectF(rect()).adjusted(borderWidth_ / 2, borderWidth_ / 2, -borderWidth_ / 2, -borderWidth_ / 2);
  p.setPen(borderWidth_ > 0 && borderColor_.alpha() ? QPen(borderColor_, borderWidth_) : Qt::NoPen);
  p.setBrush(background_);
  if (radius_ > 0)
    p.drawRoundedRect(r, radius_, radius_);
  else
    p.drawRect(r);
}

void View::mousePressEvent(QMouseEvent* e) {
  pressed_ = true;
  e->accept();
}
void View::mouseReleaseEvent(QMouseEvent* e) {
  e->accept();
  if (!pressed_) return;
  pressed_ = false;
  if (rect().contains(e->position().toPoint())) emit tapped(e->position().toPoint());
}

// ---- composed texts

namespace {

bool isSeparator(QChar c) { return c.isSpace() || c == u':' || c == QChar(0xFF1A); }

QString withoutSeparators(QString s) {
  while (!s.isEmpty() && isSeparator(s.back())) s.chop(1);
  while (!s.isEmpty() && isSeparator(s.front())) s.remove(0, 1);
  return s;
}

constexpr QChar kEllipsis(0x2026);

// The ends of a name counted in characters as the eye counts them (a surrogate pair, a letter
// with its marks: one), for shortening it in its middle. Only the first and last few thousand
// code units are read: no room holds more of a name (a lock user's nickname may run to tens of
// thousands).
class NameEnds {
 public:
  explicit NameEnds(const QString& name) : name_(name) {
    constexpr qsizetype kSpan = 2048;
    auto bounds = [](const QString& s) {
      std::vector<qsizetype> b{0};
      QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, s);
      for (qsizetype p = f.toNextBoundary(); p > 0; p = f.toNextBoundary()) b.push_back(p);
      if (b.back() != s.size()) b.push_back(s.size());
      return b;
    };
    if (name.size() <= 2 * kSpan) {
      heads_ = bounds(name);
      tails_.assign(heads_.rbegin(), heads_.rend());
    } else {
      heads_ = bounds(name.left(kSpan));
      const qsizetype from = name.size() - kSpan;
      for (qsizetype p : bounds(name.right(kSpan))) tails_.insert(tails_.begin(), from + p);
    }
  }
  const QString& name() const { return name_; }
  // Whether the first `head` + 1 and the last `tail` characters (the first `head` and the last
  // `tail` + 1) still leave one out between them.
  bool headGrows(int head, int tail) const {
    return head + 1 < int(heads_.size()) && tail < int(tails_.size()) && heads_[head + 1] < tails_[tail];
  }
  bool tailGrows(int head, int tail) const {
    return tail + 1 < int(tails_.size()) && head < int(heads_.size()) && heads_[head] < tails_[tail + 1];
  }
  // The head's next character, the tail's next one (before it).
  QString nextOfHead(int head) const { return name_.mid(heads_[head], heads_[head + 1] - heads_[head]); }
  QString nextOfTail(int tail) const { return name_.mid(tails_[tail + 1], tails_[tail] - tails_[tail + 1]); }
  QString shown(int head, int tail) const { return name_.left(heads_[head]) + kEllipsis + name_.mid(tails_[tail]); }

 private:
  QString name_;
  std::vector<qsizetype> heads_;  // where the first 0, 1, 2... characters end
  std::vector<qsizetype> tails_;  // where the last 0, 1, 2... characters begin
};

// A name as shown: whole, or its first `head` and last `tail` characters around an ellipsis.
struct NameCut {
  NameEnds ends;
  bool whole = true;
  int head = 0, tail = 0;
  QString shown() const { return whole ? ends.name() : ends.shown(head, tail); }
};

// Grows the shortened names of `cuts` one character at a time, the head and then the tail of
// each in turn, while `width()` (the line they are drawn in, measured whole) stays within
// `room`; first takes characters off the longer end of the longest one while the line is wider
// (the advance of a line may differ a little from the sum of its pieces').
void growInRoom(const std::vector<NameCut*>& cuts, const std::function<int()>& width, int room) {
  while (width() > room) {
    NameCut* longest = nullptr;
    for (NameCut* c : cuts)
      if (!c->whole && c->head + c->tail > 2 && (!longest || c->head + c->tail > longest->head + longest->tail)) longest = c;
    if (!longest) break;
    (longest->head > longest->tail || longest->tail == 1 ? longest->head : longest->tail) -= 1;
  }
  for (bool grew = true; grew;) {
    grew = false;
    for (NameCut* c : cuts) {
      if (c->whole) continue;
      if (c->ends.headGrows(c->head, c->tail)) {
        ++c->head;
        if (width() <= room) grew = true;
        else --c->head;
      }
      if (c->ends.tailGrows(c->head, c->tail)) {
        ++c->tail;
        if (width() <= room) grew = true;
        else --c->tail;
      }
    }
  }
}

// `name` as nameInRoom shows it, its ends counted; nullopt when not even its first and last
// characters fit around the ellipsis.
std::optional<NameCut> cutInRoom(const QString& name, const QFontMetrics& fm, int room) {
  NameCut cut{NameEnds(name)};
  if (fm.horizontalAdvance(name) <= room) return cut;
  if (room <= 0 || !cut.ends.headGrows(0, 0) || !cut.ends.tailGrows(1, 0)) return std::nullopt;
  cut.whole = false;
  cut.head = cut.tail = 1;
  int used = fm.horizontalAdvance(cut.shown());
  if (used > room) return std::nullopt;
  // A first reckoning by each character's own advance (cheap), both ends in turn; then the
  // line itself measured, taken back or grown to the letter.
  for (bool grew = true; grew;) {
    grew = false;
    if (cut.ends.headGrows(cut.head, cut.tail)) {
      if (const int w = fm.horizontalAdvance(cut.ends.nextOfHead(cut.head)); used + w <= room) {
        used += w;
        ++cut.head;
        grew = true;
      }
    }
    if (cut.ends.tailGrows(cut.head, cut.tail)) {
      if (const int w = fm.horizontalAdvance(cut.ends.nextOfTail(cut.tail)); used + w <= room) {
        used += w;
        ++cut.tail;
        grew = true;
      }
    }
  }
  growInRoom({&cut}, [&] { return fm.horizontalAdvance(cut.shown()); }, room);
  return cut;
}

}  // namespace

QString nameInRoom(const QString& name, const QFontMetrics& fm, int room) {
  const auto cut = cutInRoom(name, fm, room);
  return cut ? cut->shown() : QString();
}

QString shortenedInRoom(const QString& text, const QFontMetrics& fm, int room, Qt::TextElideMode mode) {
  if (fm.horizontalAdvance(text) <= room) return text;
  if (mode == Qt::ElideMiddle)
    if (const QString n = nameInRoom(text, fm, room); !n.isEmpty()) return n;
  return fm.elidedText(text, mode, room);
}

namespace {

// Two names in `room` together: whole when they fit, else each shortened in its middle. What
// must go is shared: each name keeps at least half the room (all it needs, where that is less),
// and one that needs less leaves the rest to the other; what either leaves over goes to both,
// a character at a time, while the line fits. Empty when either would lose an end.
// `line(a, b)` is the line drawn with the two names as shown.
std::optional<QString> namesInRoom(const QString& first, const QString& second, const QFontMetrics& fm, int room,
                                   int words, const std::function<QString(const QString&, const QString&)>& line) {
  const int w1 = fm.horizontalAdvance(first), w2 = fm.horizontalAdvance(second);
  const int names = room - words;
  const int half = names / 2;
  const int room1 = w1 <= half ? w1 : (w2 <= names - half ? names - w2 : half);
  auto a = cutInRoom(first, fm, room1), b = cutInRoom(second, fm, names - room1);
  if (!a || !b) return std::nullopt;
  growInRoom({&*a, &*b}, [&] { return fm.horizontalAdvance(line(a->shown(), b->shown())); }, room);
  return line(a->shown(), b->shown());
}

// A composed text on one line in `room`: whole when it fits, else its words whole and its name
// (its two names) shortened in its middle by the kit's rule, measured as the whole line; empty
// when that does not fit (or the value is words too).
QString composedOneLine(const ComposedParts& parts, const QString& whole, const QFontMetrics& fm, int room) {
  if (fm.horizontalAdvance(whole) <= room) return whole;
  if (parts.valueIsWords) return {};
  const QString before = QString::fromStdString(parts.before), after = QString::fromStdString(parts.after);
  if (!parts.second.empty()) {
    const QString between = QString::fromStdString(parts.between);
    const auto line = namesInRoom(
        QString::fromStdString(parts.value), QString::fromStdString(parts.second), fm, room,
        fm.horizontalAdvance(before + between + after),
        [&](const QString& a, const QString& b) { return before + a + between + b + after; });
    return line.value_or(QString());
  }
  auto cut = cutInRoom(QString::fromStdString(parts.value), fm, room - fm.horizontalAdvance(before) - fm.horizontalAdvance(after));
  if (!cut) return {};
  growInRoom({&*cut}, [&] { return fm.horizontalAdvance(before + cut->shown() + after); }, room);
  return before + cut->shown() + after;
}

// Whether a label's text is plain (not rich text).
bool plainText(const QLabel& l) {
  return l.textFormat() != Qt::RichText && !(l.textFormat() == Qt::AutoText && Qt::mightBeRichText(l.text()));
}

// Whether `text`, wrapped at its breaks in `width`, has a piece that runs past the width (a word
// wider than the width alone on its line).
bool runsPastWidth(const QString& text, const QFontMetrics& fm, int width) {
  return fm.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, text).width() > width;
}

// `text` as drawn wrapped in `width`: whole where each word fits, else each word wider than the
// width shortened by `mode` (a name in its middle).
QString wrappedInWidth(const QString& text, const QFontMetrics& fm, int width, Qt::TextElideMode mode) {
  if (mode == Qt::ElideNone || width <= 0 || !runsPastWidth(text, fm, width)) return text;
  QStringList lines = text.split(QLatin1Char('\n'));
  for (QString& line : lines) {
    QStringList words = line.split(QLatin1Char(' '));
    for (QString& word : words)
      if (!word.isEmpty() && runsPastWidth(word, fm, width)) word = shortenedInRoom(word, fm, width, mode);
    line = words.join(QLatin1Char(' '));
  }
  return lines.join(QLatin1Char('\n'));
}

int pixelSizeOf(const QFont& f) { return f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize(); }

// The size of a composed text's second line, the name under its words (14 under a 17 title).
int secondLineSize(int size) { return std::max(std::min(size, kLeastFontSize), int(std::lround(size * 14.0 / 17.0))); }

QFont sized(QFont f, int px) {
  f.setPixelSize(px);
  return f;
}

}  // namespace

// ---- Label

// A text that is not one of the system's own words (a name from the user or a peer, a record
// with a name in it) loses only its middle by default, so that both of its ends show and two
// similar names stay apart; the system's own words are drawn whole: one line that does not fit
// shrinks, down to the least size (see fittedFont and titleFont).
Label::Label(QWidget* parent) : QLabel(parent) { elide_ = Qt::ElideMiddle; }
Label::Label(const QString& text, QWidget* parent) : QLabel(text, parent) { elide_ = Qt::ElideMiddle; }

void Label::setTextColor(QColor c) {
  setPinnedPaletteColor(this, QPalette::WindowText, c);
  setPinnedPaletteColor(this, QPalette::Text, c);
}
QColor Label::textColor() const { return palette().color(QPalette::WindowText); }

void Label::setBackgroundColor(QColor c) {
  background_ = c;
  // With round corners the label paints its background itself.
  setAutoFillBackground(c.alpha() != 0 && radius_ <= 0);
  setPinnedPaletteColor(this, QPalette::Window, c);
  update();
}

void Label::setCornerRadius(double r) {
  radius_ = r;
  setBackgroundColor(background_);
}

void Label::paintRoundedBackground() {
  if (radius_ <= 0 || background_.alpha() == 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(background_);
  p.drawRoundedRect(QRectF(rect()), radius_, radius_);
}

void Label::setFontSize(double points, bool bold) {
  QFont f = font();
  f.setPixelSize(int(std::lround(points)));
  f.setBold(bold);
  setFont(f);
}

void Label::setNumberOfLines(int n) {
  lines_ = n;
  setWordWrap(n != 1);
}

namespace {

// How a label draws a composed text now: one line, or two (line2 not empty).
struct ComposedLines {
  QFont first, second;
  QString line1, line2;
};

std::optional<ComposedLines> composedLines(const Label& label) {
  const QString whole = label.text();
  if (label.numberOfLines() != 1 || label.wordWrap() || whole.isEmpty() || label.textFormat() == Qt::RichText ||
      (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(whole)))
    return std::nullopt;
  const auto parts = composedParts(whole.toStdString());
  if (!parts) return std::nullopt;
  const QRect box = label.contentsRect();
  const int width = box.width();
  const QFont f = label.font();
  const int size = pixelSizeOf(f), least = std::min(size, kLeastFontSize), second = secondLineSize(size);
  // One line, whole, shrinking no further than the second line of two would.
  for (int px = size; px >= second; --px)
    if (QFontMetrics(sized(f, px)).horizontalAdvance(whole) <= width) return ComposedLines{sized(f, px), sized(f, px), whole, {}};
  // Two lines, the words over the name (the name over the words that follow it, where the
  // text begins with it), where the label is high enough. Two names (a lock and its user) stay
  // on one line, with their words whole between them.
  if (parts->second.empty()) {
    // The words keep their colon over the name ("Account:"); the name line starts with it.
    QString before = QString::fromStdString(parts->before).trimmed();
    if (withoutSeparators(before).isEmpty()) before.clear();
    const QString value = QString::fromStdString(parts->value);
    QString words = before, tail = QString::fromStdString(parts->after);
    if (words.isEmpty()) words = withoutSeparators(tail), tail.clear();
    std::optional<int> wordsSize;
    for (int px = size; px >= least && !wordsSize; --px)
      if (QFontMetrics(sized(f, px)).horizontalAdvance(words) <= width) wordsSize = px;
    std::optional<std::pair<int, QString>> nameLine;
    // A name over its words (the text begins with it) that fits whole at their size, or between
    // theirs and the second line's, takes the largest of those sizes: it is not shrunk beside
    // room its line leaves.
    for (int px = wordsSize.value_or(second); before.isEmpty() && px > second && !nameLine && !words.isEmpty(); --px) {
      const QFontMetrics fm(sized(f, px));
      if (fm.horizontalAdvance(value + tail) <= width &&
          QFontMetrics(sized(f, *wordsSize)).height() + fm.height() <= box.height())
        nameLine = std::pair{px, value + tail};
    }
    for (int px = second; px >= least && !nameLine && !words.isEmpty(); --px) {
      const QFontMetrics fm(sized(f, px));
      const int room = width - fm.horizontalAdvance(tail);
      const QString shown = parts->valueIsWords ? (fm.horizontalAdvance(value) <= room ? value : QString()) : nameInRoom(value, fm, room);
      if (!shown.isEmpty()) nameLine = std::pair{px, shown + tail};
    }
    if (wordsSize && nameLine &&
        QFontMetrics(sized(f, *wordsSize)).height() + QFontMetrics(sized(f, nameLine->first)).height() <= box.height()) {
      if (before.isEmpty()) return ComposedLines{sized(f, nameLine->first), sized(f, *wordsSize), nameLine->second, words};
      return ComposedLines{sized(f, *wordsSize), sized(f, nameLine->first), words, nameLine->second};
    }
  }
  // One line: the words whole, the name (each name) short in its middle.
  for (int px = second; px >= least; --px) {
    const QString line = composedOneLine(*parts, whole, QFontMetrics(sized(f, px)), width);
    if (!line.isEmpty()) return ComposedLines{sized(f, px), sized(f, px), line, {}};
  }
  return std::nullopt;
}

}  // namespace

QFont Label::fittedFont() const {
  QFont f = font();
  if (text().isEmpty()) return f;
  if (const auto c = composedLines(*this)) return c->second.pixelSize() < c->first.pixelSize() ? c->second : c->first;
  const bool tableText = isTableText(text().toStdString());
  // Several lines of the system's own words with a word wider than the label: they shrink
  // until each word fits its width (they are never shortened).
  const bool tableWordsRunPast = !adjusts_ && lines_ != 1 && tableText && plainText(*this) &&
                                 runsPastWidth(text(), QFontMetrics(f), contentsRect().width());
  if (!adjusts_ && !(lines_ == 1 && !wordWrap() && tableText) && !tableWordsRunPast) return f;
  int size = f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize();
  QRect box = contentsRect();
  const int least = std::min(size, kLeastFontSize);
  while (size > least) {
    f.setPixelSize(size);
    QFontMetrics fm(f);
    bool fits = lines_ == 1             ? fm.horizontalAdvance(text()) <= box.width()
                : tableWordsRunPast ? !runsPastWidth(text(), fm, box.width())
                                    : [&] {
                        // Wrapped: its lines fit the height, and no word runs past the width.
                        const QRect r = fm.boundingRect(QRect(0, 0, box.width(), 1 << 20), Qt::TextWordWrap, text());
                        return r.height() <= box.height() && r.width() <= box.width();
                      }();
    if (fits) break;
    --size;
  }
  f.setPixelSize(size);
  return f;
}

// (Several lines of plain text: the text, each word wider than the label shortened by the line
// break mode, unless it is the system's own words, which shrink instead, down to the least size:
// see fittedFont.)
QString Label::drawnText() const {
  const bool plainLine = lines_ == 1 && !wordWrap() && textFormat() != Qt::RichText && !(textFormat() == Qt::AutoText && Qt::mightBeRichText(text()));
  if (!plainLine) {
    // Several lines: a word wider than the label loses its middle, as one line does (the
    // system's own words only shrink).
    if (lines_ == 1 || !plainText(*this) || isTableText(text().toStdString())) return text();
    return wrappedInWidth(text(), QFontMetrics(fittedFont()), contentsRect().width(), elide_);
  }
  if (const auto c = composedLines(*this)) return c->line2.isEmpty() ? c->line1 : c->line1 + QLatin1Char('\n') + c->line2;
  // What fits by its advance is drawn whole (elidedText would cut an exact fit).
  const QFontMetrics fm(fittedFont());
  const int room = contentsRect().width();
  if (fm.horizontalAdvance(text()) <= room) return text();
  // The system's own words, still too wide at the least size, keep their beginning.
  return shortenedInRoom(text(), fm, room, isTableText(text().toStdString()) ? Qt::ElideRight : elide_);
}

QFont Label::drawnLineFont(int line) const {
  if (const auto c = lines_ == 1 && !wordWrap() && plainText(*this) ? composedLines(*this) : std::nullopt)
    return line == 0 || c->line2.isEmpty() ? c->first : c->second;
  return fittedFont();
}

namespace {

// Where a label's wrapped plain text is drawn in `box`: the whole box, or a narrower part of it
// (placed by the alignment) where wrapping at the box's width would leave a character alone on
// a line.
std::optional<QRect> wrapBoxWithoutLoneCharacter(const Label& label, const QFont& font, const QRect& box) {
  if (label.numberOfLines() == 1 || !label.wordWrap() || label.textFormat() == Qt::RichText ||
      (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text())))
    return std::nullopt;
  const int w = wrapWidthWithoutLoneCharacter(label.text(), font, box.width());
  if (w == box.width()) return std::nullopt;
  const Qt::Alignment h = label.alignment() & Qt::AlignHorizontal_Mask;
  const int left = h & Qt::AlignRight ? box.right() + 1 - w : h & Qt::AlignHCenter ? box.left() + (box.width() - w) / 2 : box.left();
  return QRect(left, box.top(), w, box.height());
}

}  // namespace

void Label::paintEvent(QPaintEvent* e) {
  // One line of plain text that does not fit ends in an ellipsis, as on the phone platform;
  // wrapped text that would leave a character alone on a line wraps narrower; everything else
  // is QLabel's.
  const bool plainLine = lines_ == 1 && !wordWrap() && textFormat() != Qt::RichText && !(textFormat() == Qt::AutoText && Qt::mightBeRichText(text()));
  paintRoundedBackground();
  // Several lines of plain text whose word runs past the label are drawn as drawnText() says.
  const bool wrappedFits = lines_ == 1 || !plainText(*this) || !runsPastWidth(text(), QFontMetrics(font()), contentsRect().width());
  if (!adjusts_ && wrappedFits && (!plainLine || QFontMetrics(font()).horizontalAdvance(text()) <= contentsRect().width()) &&
      !wrapBoxWithoutLoneCharacter(*this, font(), contentsRect())) {
    QLabel::paintEvent(e);
    return;
  }
  QPainter p(this);
  if (autoFillBackground()) p.fillRect(rect(), palette().color(QPalette::Window));
  QStyleOption opt;
  opt.initFrom(this);
  style()->drawPrimitive(QStyle::PE_Widget, &opt, &p, this);  // style sheet backgrounds
  p.setPen(textColor());
  if (const auto c = plainLine ? composedLines(*this) : std::nullopt) {
    const QRect box = contentsRect();
    const Qt::Alignment horizontal = alignment() & Qt::AlignHorizontal_Mask;
    if (c->line2.isEmpty()) {
      p.setFont(c->first);
      p.drawText(box, int(alignment()), c->line1);
      return;
    }
    const int h1 = QFontMetrics(c->first).height(), h2 = QFontMetrics(c->second).height();
    int top = box.top() + (box.height() - h1 - h2) / 2;
    if (alignment() & Qt::AlignTop) top = box.top();
    if (alignment() & Qt::AlignBottom) top = box.bottom() + 1 - h1 - h2;
    p.setFont(c->first);
    p.drawText(QRect(box.left(), top, box.width(), h1), int(horizontal | Qt::AlignVCenter), c->line1);
    p.setFont(c->second);
    p.drawText(QRect(box.left(), top + h1, box.width(), h2), int(horizontal | Qt::AlignVCenter), c->line2);
    return;
  }
  QFont f = fittedFont();
  p.setFont(f);
  if (lines_ == 1) {
    p.drawText(contentsRect(), int(alignment()), drawnText());
  } else {
    p.drawText(wrapBoxWithoutLoneCharacter(*this, f, contentsRect()).value_or(contentsRect()), int(alignment()) | Qt::TextWordWrap, drawnText());
  }
}

// ---- pictures as drawn

namespace {
constexpr const char* kDrawnPictures = "lintelDrawnPictures";
}  // namespace

void clearDrawnPictures(QWidget* w) {
  if (w && w->property(kDrawnPictures).isValid()) w->setProperty(kDrawnPictures, QVariant());
}

void noteDrawnPicture(QWidget* w, const DrawnPicture& picture) {
  if (!w) return;
  QVariantList list = w->property(kDrawnPictures).toList();
  list.append(QVariant(QVariantList{picture.source, picture.rect, picture.stretched}));
  w->setProperty(kDrawnPictures, list);
}

std::vector<DrawnPicture> drawnPictures(const QWidget* w) {
  std::vector<DrawnPicture> out;
  if (!w) return out;
  for (const QVariant& v : w->property(kDrawnPictures).toList()) {
    const QVariantList f = v.toList();
    if (f.size() == 3) out.push_back({f[0].toSizeF(), f[1].toRectF(), f[2].toBool()});
  }
  return out;
}

QRectF drawPicture(QPainter& painter, QWidget* w, const QPixmap& picture, const QRectF& box, PictureFit fit) {
  if (picture.isNull() || box.isEmpty()) return {};
  const auto origin = pictureOrigin(picture);
  // The picture's own shape: a named picture's own size (a pixmap made at another size keeps
  // its shape), else the pixmap's.
  const QSizeF own = origin && !origin->ownSize.isEmpty() ? origin->ownSize : picture.deviceIndependentSize();
  // The shape it is compared with as drawn: that of the picture it was made of where one was
  // noted (a photo's file, a frame: a copy scaled out of that shape shows it so), else its own.
  const QSizeF noted = origin ? QSizeF() : pictureShape(picture);
  const QSizeF shape = noted.isEmpty() ? own : noted;
  const bool stretches = origin && origin->stretches;
  QRectF target = box;
  if (!stretches && fit != PictureFit::Fill) {
    QSizeF s = own;
    if (fit == PictureFit::Fit) s = own.scaled(box.size(), Qt::KeepAspectRatio);
    if (fit == PictureFit::Cover) s = own.scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    if (fit == PictureFit::Centre) s = picture.deviceIndependentSize();
    target = QRectF(box.center().x() - s.width() / 2, box.center().y() - s.height() / 2, s.width(), s.height());
  }
  const QPixmap source = sharpestFor(picture, target.size());
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawPixmap(target, source, QRectF(source.rect()));
  painter.restore();
  noteDrawnPicture(w, {fit == PictureFit::Centre && noted.isEmpty() ? picture.deviceIndependentSize() : shape, target,
                       stretches || fit == PictureFit::Fill});
  return target;
}

// ---- ImageView

ImageView::ImageView(QWidget* parent) : QWidget(parent) {}

void ImageView::setImageNamed(const QString& name) {
  setImage(imageNamed(name));
  name_ = name;
}

void ImageView::paintEvent(QPaintEvent*) {
  clearDrawnPictures(this);
  if (image_.isNull()) return;
  QPainter p(this);
  p.setOpacity(alpha_);
  const PictureFit fit = mode_ == ScaleToFill       ? PictureFit::Fill
                         : mode_ == ScaleAspectFill ? PictureFit::Cover
                         : mode_ == Center          ? PictureFit::Centre
                                                    : PictureFit::Fit;
  drawPicture(p, this, image_, QRectF(rect()), fit);
}

// ---- Button

Button::Button(QWidget* parent) : QAbstractButton(parent) {
  titleElide_ = Qt::ElideMiddle;  // as a label's (see Label)
  setFontSize(15);
  colors_[StateNormal] = kTintTextColor;
  colors_[StateDisabled] = QColor(0xB0, 0xB0, 0xB5);
}

template <class T>
T Button::forState(const std::map<int, T>& m, const T& fallback) const {
  int s = state();
  auto it = m.find(s);
  if (it != m.end()) return it->second;
  if (s & StateSelected) {
    it = m.find(StateSelected);
    if (it != m.end()) return it->second;
  }
  if (s & StateHighlighted) {
    it = m.find(StateHighlighted);
    if (it != m.end()) return it->second;
  }
  it = m.find(StateNormal);
  return it != m.end() ? it->second : fallback;
}

int Button::state() const {
  int s = StateNormal;
  if (!isEnabled()) s |= StateDisabled;
  if (isDown()) s |= StateHighlighted;
  if (selected_) s |= StateSelected;
  return s;
}

void Button::setTitle(const QString& t, ControlState s) {
  titles_[s] = t;
  if (s == StateNormal) setText(t);
  updateGeometry();
  update();
}
QString Button::title(ControlState s) const {
  auto it = titles_.find(s);
  return it == titles_.end() ? QString() : it->second;
}
QString Button::currentTitle() const { return forState(titles_, QString()); }

QString Button::drawnTitle() const {
  const QString t = currentTitle();
  if (t.isEmpty()) return t;
  const QRectF tr = titleRectForContentRect(contentRectForBounds(QRectF(rect())));
  if (const auto parts = composedParts(t.toStdString())) {
    // A composed title: its words whole, its name short in its middle.
    const QString line = composedOneLine(*parts, t, QFontMetrics(titleFont()), int(std::ceil(tr.width())) + 1);
    if (!line.isEmpty()) return line;
  }
  return shortenedInRoom(t, QFontMetrics(titleFont()), int(std::ceil(tr.width())) + 1,
                         isTableText(t.toStdString()) ? Qt::ElideRight : titleElide_);
}

namespace {

double relativeLuminance(QColor c) {
  auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  c = c.toRgb();
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
double contrastOf(QColor a, QColor b) {
  const double la = relativeLuminance(a), lb = relativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
QColor blended(QColor over, double alpha, QColor under) {
  return QColor::fromRgbF(float(alpha * over.redF() + (1 - alpha) * under.redF()),
                          float(alpha * over.greenF() + (1 - alpha) * under.greenF()),
                          float(alpha * over.blueF() + (1 - alpha) * under.blueF()));
}

// The one colour `w` paints all over itself, if it does; nullopt when it paints nothing (it
// lets what is under it show); `unknown` set when it paints something else (a picture).
std::optional<QColor> solidGround(const QWidget* w, bool& unknown) {
  if (auto* b = qobject_cast<const Button*>(w)) {
    if (!b->backgroundImage(ControlState(b->state())).isNull() || !b->backgroundImage(StateNormal).isNull()) {
      unknown = true;
      return std::nullopt;
    }
    if (b->backgroundColor().alpha() == 255) return b->backgroundColor();
    if (b->backgroundColor().alpha() > 0) unknown = true;
    return std::nullopt;
  }
  if (auto* v = qobject_cast<const View*>(w); v && v->backgroundColor().alpha() > 0) {
    if (v->backgroundColor().alpha() == 255) return v->backgroundColor();
    unknown = true;
    return std::nullopt;
  }
  if (auto* i = qobject_cast<const ImageView*>(w); i && !i->image().isNull()) {
    unknown = true;
    return std::nullopt;
  }
  if (w->testAttribute(Qt::WA_StyledBackground)) {
    unknown = true;
    return std::nullopt;
  }
  if (w->autoFillBackground() || w->isWindow()) {
    const QColor c = w->palette().color(w->backgroundRole());
    if (c.alpha() == 255) return c;
    unknown = true;
  }
  return std::nullopt;
}

// The colour drawn under the whole of `b`: its own background, else the first widget below it
// (a sibling under it, else a parent) that paints one colour all over; nullopt when what lies
// below is a picture or unknown.
std::optional<QColor> groundUnder(const Button* b) {
  bool unknown = false;
  if (auto own = solidGround(b, unknown)) return own;
  if (unknown) return std::nullopt;
  for (const QWidget* c = b; c && !c->isWindow(); c = c->parentWidget()) {
    const QWidget* parent = c->parentWidget();
    if (!parent) break;
    const QRect area(c->mapTo(parent, QPoint(0, 0)), c->size());
    // Siblings drawn before `c` that lie under it, the latest first.
    const auto& siblings = parent->children();
    const qsizetype at = siblings.indexOf(const_cast<QWidget*>(c));
    for (qsizetype i = at - 1; i >= 0; --i) {
      auto* s = qobject_cast<const QWidget*>(siblings[i]);
      if (!s || s->isWindow() || !s->isVisible() || !s->geometry().intersects(area)) continue;
      auto ground = solidGround(s, unknown);
      if (unknown) return std::nullopt;
      if (ground && s->geometry().contains(area)) return ground;
      if (ground || !s->children().isEmpty()) return std::nullopt;  // partly covered, or a group of its own
    }
    if (auto ground = solidGround(parent, unknown)) return ground;
    if (unknown) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

QColor Button::drawnTitleColor() const {
  QColor c = forState(colors_, QColor(Qt::black));
  if (isDown() && colors_.find(StateHighlighted) == colors_.end()) {
    // A pressed title fades, but only as far as it still reads on the colour under it (4.5:1,
    // 3:1 for large text); over a picture or what the kit cannot tell it keeps its colour.
    const std::optional<QColor> ground = groundUnder(this);
    if (!ground || c.alpha() < 255) return c;
    const QFont f = titleFont();
    const int px = QFontInfo(f).pixelSize();
    const double need = px >= 18 || (f.bold() && px >= 14) ? 3.0 : 4.5;
    double alpha = 1.0;
    for (double a = 0.4; a < 1.0; a += 0.05)
      if (contrastOf(blended(c, a, *ground), *ground) >= need + 0.05) {
        alpha = a;
        break;
      }
    c.setAlphaF(float(alpha));
  }
  return c;
}
void Button::setTitleColor(QColor c, ControlState s) {
  colors_[s] = c;
  update();
}
QColor Button::titleColor(ControlState s) const {
  auto it = colors_.find(s);
  return it == colors_.end() ? QColor() : it->second;
}
void Button::setImage(const QPixmap& p, ControlState s) {
  images_[s] = p;
  updateGeometry();
  update();
}
QPixmap Button::image(ControlState s) const {
  auto it = images_.find(s);
  return it == images_.end() ? QPixmap() : it->second;
}
void Button::setBackgroundImage(const QPixmap& p, ControlState s) {
  backgrounds_[s] = p;
  update();
}
QPixmap Button::backgroundImage(ControlState s) const {
  auto it = backgrounds_.find(s);
  return it == backgrounds_.end() ? QPixmap() : it->second;
}
void Button::setBackgroundColor(QColor c) {
  background_ = c;
  update();
}
void Button::setFontSize(double points, bool bold) {
  QFont f = font();
  f.setPixelSize(int(std::lround(points)));
  f.setBold(bold);
  setFont(f);
  updateGeometry();
}

QFont Button::titleFont() const {
  QFont f = font();
  QString t = currentTitle();
  const auto parts = t.isEmpty() ? std::nullopt : composedParts(t.toStdString());
  // Words on a ground or within a border shrink before they shorten inside the room its edges
  // leave them (a two-digit time in a narrow box).
  const bool onAFace = background_.alpha() || (borderWidth_ > 0 && borderColor_.alpha());
  if (!titleShrinks_ && !parts && !isTableText(t.toStdString()) && !onAFace) return f;
  QRectF tr = titleRectForContentRect(contentRectForBounds(rect()));
  int size = f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize();
  const int least = std::min(size, kLeastFontSize);
  if (parts) {
    // A composed title shrinks to fit whole, down to a second line's size; below it, to where its
    // name may lose its middle.
    const int second = secondLineSize(size), room = int(std::ceil(tr.width())) + 1;
    for (int px = size; px > least; --px) {
      const QFontMetrics fm(sized(f, px));
      if (fm.horizontalAdvance(t) <= tr.width() || (px <= second && !composedOneLine(*parts, t, fm, room).isEmpty()))
        return sized(f, px);
    }
    return sized(f, least);
  }
  while (size > least) {
    f.setPixelSize(size);
    if (QFontMetrics(f).horizontalAdvance(t) <= tr.width()) break;
    --size;
  }
  f.setPixelSize(size);
  return f;
}

QRectF Button::backgroundRectForBounds(const QRectF& bounds) const { return bounds; }
QRectF Button::contentRectForBounds(const QRectF& bounds) const { return insetRect(bounds, contentInsets_); }

namespace {

struct ContentLayout {
  QRectF image, title;
};

// How far an inset moves a part along the line, for the alignment.
double shiftFor(const EdgeInsets& e, int hAlign) {
  if (hAlign == Button::AlignLeft) return e.left;
  if (hAlign == Button::AlignRight) return -e.right;
  return (e.left - e.right) / 2;
}

// The picture and the title side by side in `content`, as a group placed by the alignment;
// each part then moves by its insets and is centred in the height its insets leave.
ContentLayout layoutContent(const QRectF& content, QSizeF imageSize, QSizeF titleSize, int hAlign, bool imageScales,
                            const EdgeInsets& imageInsets, const EdgeInsets& titleInsets) {
  ContentLayout l;
  QRectF imageArea = insetRect(content, imageInsets);
  QRectF titleArea = insetRect(content, titleInsets);
  if (imageScales && !imageSize.isEmpty()) {
    QSizeF fit = titleSize.isEmpty() ? imageArea.size() : QSizeF(imageArea.width(), imageArea.height());
    imageSize = imageSize.scaled(fit, Qt::KeepAspectRatio);
  }
  titleSize.setWidth(std::min(titleSize.width(), std::max(0.0, content.width() - imageSize.width())));
  double total = imageSize.width() + titleSize.width();
  double x = content.left();
  if (hAlign == Button::AlignCenter || hAlign == Button::AlignFill) x = content.center().x() - total / 2;
  if (hAlign == Button::AlignRight) x = content.right() - total;
  l.image = QRectF(x + shiftFor(imageInsets, hAlign), imageArea.center().y() - imageSize.height() / 2,
                   imageSize.width(), imageSize.height());
  l.title = QRectF(x + imageSize.width() + shiftFor(titleInsets, hAlign), titleArea.top(), titleSize.width(),
                   titleArea.height());
  return l;
}

}  // namespace

QRectF Button::titleRectForContentRect(const QRectF& content) const {
  QString t = currentTitle();
  if (t.isEmpty()) return {};
  QPixmap img = forState(images_, QPixmap());
  QFontMetricsF fm(font());
  auto l = layoutContent(content, img.isNull() ? QSizeF() : img.deviceIndependentSize(),
                         QSizeF(fm.horizontalAdvance(t) + 1, fm.height()), hAlign_, imageScales_, imageInsets_,
                         titleInsets_);
  if (background_.alpha() || (borderWidth_ > 0 && borderColor_.alpha())) {
    // On a ground or within a border, the words keep clear of its edges.
    const QRectF face = backgroundRectForBounds(QRectF(rect())).adjusted(kFaceWordsInset, 0, -kFaceWordsInset, 0);
    const double left = std::max(l.title.left(), face.left());
    const double right = std::max(left, std::min(l.title.right(), face.right()));
    l.title.setLeft(left);
    l.title.setRight(right);
  }
  return l.title;
}

QRectF Button::imageRectForContentRect(const QRectF& content) const {
  QPixmap img = forState(images_, QPixmap());
  if (img.isNull()) return {};
  QString t = currentTitle();
  QFontMetricsF fm(font());
  auto l = layoutContent(content, img.deviceIndependentSize(),
                         t.isEmpty() ? QSizeF() : QSizeF(fm.horizontalAdvance(t) + 1, fm.height()), hAlign_,
                         imageScales_, imageInsets_, titleInsets_);
  return l.image;
}

QRectF Button::drawnContentRect() const {
  const QRectF bounds(rect());
  // A ground, a background picture or a border: the button draws its whole frame.
  if (background_.alpha() || (borderWidth_ > 0 && borderColor_.alpha()) || !forState(backgrounds_, QPixmap()).isNull())
    return backgroundRectForBounds(bounds) & bounds;
  const QRectF content = contentRectForBounds(bounds);
  QRectF drawn;
  if (!forState(images_, QPixmap()).isNull()) drawn = imageRectForContentRect(content) & bounds;
  if (const QString shown = drawnTitle(); !shown.isEmpty()) {
    // The words as painted: aligned in the title's rectangle as paintEvent aligns them.
    const QRectF tr = titleRectForContentRect(content);
    const double w = std::min(tr.width(), QFontMetricsF(titleFont()).horizontalAdvance(shown));
    const double x = hAlign_ == AlignLeft ? tr.left() : hAlign_ == AlignRight ? tr.right() - w : tr.center().x() - w / 2;
    drawn |= QRectF(x, tr.top(), w, tr.height()) & bounds;
  }
  return drawn;
}

QSize Button::sizeHint() const {
  QFontMetrics fm(font());
  QPixmap img = forState(images_, QPixmap());
  int w = fm.horizontalAdvance(currentTitle()) + (img.isNull() ? 0 : int(img.deviceIndependentSize().width())) + 16;
  int h = std::max(fm.height(), img.isNull() ? 0 : int(img.deviceIndependentSize().height())) + 12;
  return {w, h};
}

void Button::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  QRectF bounds = rect();
  QRectF bg = backgroundRectForBounds(bounds);
  const bool bordered = borderWidth_ > 0 && borderColor_.alpha();
  const QRectF edge = bg.adjusted(borderWidth_ / 2, borderWidth_ / 2, -borderWidth_ / 2, -borderWidth_ / 2);
  if (background_.alpha()) {
    p.setPen(Qt::NoPen);
    p.setBrush(background_);
    p.drawRoundedRect(edge, radius_, radius_);
  }
  clearDrawnPictures(this);
  // A background made to stretch fills the button; any other keeps its shape.
  QPixmap back = forState(backgrounds_, QPixmap());
  if (!back.isNull()) drawPicture(p, this, back, bg, PictureFit::Fit);
  // The border lies over the background picture, as a layer's border does.
  if (bordered) {
    p.setPen(QPen(borderColor_, borderWidth_));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(edge, radius_, radius_);
  }
  QRectF content = contentRectForBounds(bounds);
  QPixmap img = forState(images_, QPixmap());
  bool dim = isDown() && adjustsImage_ && images_.find(StateHighlighted) == images_.end();
  if (!img.isNull()) {
    QRectF ir = imageRectForContentRect(content);
    p.setOpacity(dim ? 0.55 : (isEnabled() ? 1.0 : 0.5));
    drawPicture(p, this, img, ir, imageFit_);
    p.setOpacity(1.0);
  }
  QString t = currentTitle();
  if (!t.isEmpty()) {
    QRectF tr = titleRectForContentRect(content);
    p.setFont(titleFont());
    p.setPen(drawnTitleColor());
    const QString shown = drawnTitle();
    int align = Qt::AlignVCenter | (hAlign_ == AlignLeft ? Qt::AlignLeft : hAlign_ == AlignRight ? Qt::AlignRight : Qt::AlignHCenter);
    p.drawText(tr.adjusted(-1, 0, 1, 0), align, shown);
  }
}

void Button::focusOutEvent(QFocusEvent* e) { QWidget::focusOutEvent(e); }

namespace {
// A press on a button ends the editing of a field of its window before the button takes the
// touch, as a desktop's field gives up its focus to the button pressed (one that takes no focus
// included): the button acts on this click. A phone's first tap beside the keyboard only closes
// it; a desktop shows no keyboard, and a click spent on ending an edit looked like a button that
// did nothing.
void endEditingOfItsWindow(QWidget* button) {
  QWidget* editing = button->window() ? button->window()->focusWidget() : nullptr;
  if (!editing || editing == button) return;
  if (qobject_cast<QLineEdit*>(editing) || qobject_cast<QTextEdit*>(editing) || qobject_cast<QPlainTextEdit*>(editing) ||
      qobject_cast<QAbstractSpinBox*>(editing))
    editing->clearFocus();
}
}  // namespace

void Button::mousePressEvent(QMouseEvent* e) {
  // The second press of a double click comes here too. It is a press only for the button that
  // had the first one: a button that came under the pointer in between (the screen below one
  // that closed) did not get that click, and ignores it.
  static const char* const kPressedAt = "lintelPressedAt";
  if (e->type() == QEvent::MouseButtonPress) {
    setProperty(kPressedAt, QVariant::fromValue<quint64>(e->timestamp()));
  } else if (e->type() == QEvent::MouseButtonDblClick) {
    const QVariant at = property(kPressedAt);
    const quint64 interval = quint64(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    if (!at.isValid() || e->timestamp() < at.value<quint64>() || e->timestamp() - at.value<quint64>() > interval) {
      e->accept();  // nothing here, and nothing below it either
      return;
    }
  }
  if (e->button() == Qt::LeftButton) endEditingOfItsWindow(this);
  QAbstractButton::mousePressEvent(e);
  if (e->button() == Qt::LeftButton) {
    inside_ = true;
    tracking_ = true;
    emit touchDown();
  }
}

void Button::mouseMoveEvent(QMouseEvent* e) {
  QAbstractButton::mouseMoveEvent(e);
  if (!(e->buttons() & Qt::LeftButton) || !tracking_) return;
  bool in = rect().contains(e->position().toPoint());
  if (in != inside_) {
    inside_ = in;
    if (in)
      emit touchDragEnter();
    else
      emit touchDragExit();
  }
}

void Button::mouseReleaseEvent(QMouseEvent* e) {
  bool in = rect().contains(e->position().toPoint()) && isDown();
  const bool ends = tracking_ && e->button() == Qt::LeftButton;
  if (ends) tracking_ = false;
  QPointer<Button> self(this);
  QAbstractButton::mouseReleaseEvent(e);
  if (!self || !ends) return;
  if (in)
    emit touchUpInside();
  else
    emit touchUpOutside();
}

void Button::cancelTrackingWithEvent() {
  if (!tracking_) return;
  tracking_ = false;
  inside_ = false;
  if (followHidden_) {
    followHidden_ = false;
    qApp->removeEventFilter(this);
  }
  setDown(false);
  emit touchCancel();
}

void Button::changeEvent(QEvent* e) {
  QAbstractButton::changeEvent(e);
  if (e->type() == QEvent::EnabledChange && !isEnabled()) cancelTrackingWithEvent();
}

void Button::hideEvent(QHideEvent* e) {
  QAbstractButton::hideEvent(e);
  // The window drops its mouse grab on a hidden widget, so the release of this touch would go
  // elsewhere or nowhere: catch it before anyone else does.
  if (tracking_ && !followHidden_) {
    followHidden_ = true;
    qApp->installEventFilter(this);
  }
}

bool Button::eventFilter(QObject* watched, QEvent* e) {
  if (followHidden_ && (e->type() == QEvent::MouseButtonRelease || e->type() == QEvent::MouseMove)) {
    auto* m = static_cast<QMouseEvent*>(e);
    if (e->type() == QEvent::MouseMove) {
      if (m->buttons() & Qt::LeftButton) {
        const bool in = QRect(mapToGlobal(QPoint(0, 0)), size()).contains(m->globalPosition().toPoint());
        if (in != inside_) {
          inside_ = in;
          if (in)
            emit touchDragEnter();
          else
            emit touchDragExit();
        }
      }
      return false;
    }
    if (m->button() == Qt::LeftButton) {
      endTouch(m->globalPosition());
      return true;  // the release belonged to this button's touch
    }
  }
  return QAbstractButton::eventFilter(watched, e);
}

void Button::endTouch(QPointF global) {
  followHidden_ = false;
  tracking_ = false;
  qApp->removeEventFilter(this);
  const bool in = QRectF(QPointF(mapToGlobal(QPoint(0, 0))), QSizeF(size())).contains(global);
  QPointer<Button> self(this);
  setDown(false);
  emit released();
  if (!self) return;
  if (in) {
    emit clicked(isChecked());  // in the order of a shown button's release
    if (self) emit touchUpInside();
  } else {
    emit touchUpOutside();
  }
}

// ---- BadgeView

BadgeView::BadgeView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
}

void BadgeView::setBadgeValue(const QString& value) {
  value_ = value;
  QPointF c = center(this);
  resize(sizeHint());
  if (c != QPointF(0, 0)) setCenter(this, c);
  setVisible(!value.isEmpty());
  update();
}

QSize BadgeView::sizeHint() const {
  QFont f = font();
  f.setPixelSize(12);
  int w = QFontMetrics(f).horizontalAdvance(value_) + 10;
  return QSize(std::max(18, w), 18);
}

void BadgeView::paintBadge(QPainter& p, const QRectF& rect, const QString& value, QColor color) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  double r = rect.height() / 2;
  p.drawRoundedRect(rect, r, r);
  QFont f = p.font();
  f.setPixelSize(int(rect.height() * 0.65));
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(rect, Qt::AlignCenter, value);
  p.restore();
}

void BadgeView::paintEvent(QPaintEvent*) {
  if (value_.isEmpty()) return;
  QPainter p(this);
  paintBadge(p, QRectF(rect()), value_, color_);
}

// ---- Switch

Switch::Switch(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  resize(51, 31);
}

void Switch::setOn(bool on, bool animated) {
  // The knob ends where isOn() says, also when a tap's slide is still under way (towards the
  // other side, when the tap is taken back).
  if (on == isChecked() && !isAnimationRunning(knobAnimation_) && knob_ == (on ? 1.0 : 0.0)) return;
  setChecked(on);
  moveKnob(animated);
}

void Switch::nextCheckState() {
  QAbstractButton::nextCheckState();
  moveKnob(true);
}

void Switch::moveKnob(bool animated) {
  // One slide at a time: the newest decides where the knob ends.
  cancelAnimation(knobAnimation_);
  knobAnimation_ = 0;
  const double to = isChecked() ? 1.0 : 0.0;
  if (!animated || knob_ == to) {
    knob_ = to;
    update();
    return;
  }
  QPointer<Switch> self(this);
  knobAnimation_ = animate(0.2, {animateValue(knob_, to, [self](double v) {
                             if (!self) return;
                             self->knob_ = v;
                             self->update();
                           }, this)});
}

void Switch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  double r = track.height() / 2;
  QColor off(0xE5, 0xE5, 0xEA);
  QColor fill = QColor::fromRgbF(float(off.redF() + (onTint_.redF() - off.redF()) * knob_),
                                 float(off.greenF() + (onTint_.greenF() - off.greenF()) * knob_),
                                 float(off.blueF() + (onTint_.blueF() - off.blueF()) * knob_));
  p.setPen(Qt::NoPen);
  p.setBrush(isEnabled() ? fill : fill.lighter(115));
  p.drawRoundedRect(track, r, r);
  double d = track.height() - 4;
  double x = track.left() + 2 + (track.width() - 4 - d) * knob_;
  p.setBrush(QColor(0, 0, 0, 40));
  p.drawEllipse(QRectF(x, track.top() + 2.5, d, d));
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(x, track.top() + 2, d, d));
}

// ---- ActivityIndicatorView

// ---- Slider

Slider::Slider(QWidget* parent) : QWidget(parent) { resize(200, 31); }

void Slider::setMinimumValue(double v) {
  min_ = v;
  if (max_ < min_) max_ = min_;
  setValue(value_);
}

void Slider::setMaximumValue(double v) {
  max_ = v;
  if (min_ > max_) min_ = max_;
  setValue(value_);
}

void Slider::setValue(double v) {
  value_ = std::clamp(v, min_, max_);
  update();
}

double Slider::xForValue(double v) const {
  const double span = std::max(0, width() - kThumb);
  const double f = max_ > min_ ? (std::clamp(v, min_, max_) - min_) / (max_ - min_) : 0.0;
  return kThumb / 2.0 + f * span;
}

void Slider::track(double x) {
  const double span = std::max(0, width() - kThumb);
  const double f = span > 0 ? std::clamp((x - kThumb / 2.0) / span, 0.0, 1.0) : 0.0;
  const double v = min_ + f * (max_ - min_);
  if (v == value_) return;
  value_ = v;
  update();
  emit valueChanged(value_);
}

void Slider::mousePressEvent(QMouseEvent* e) {
  if (!isEnabled() || e->button() != Qt::LeftButton) return;
  tracking_ = true;
  track(e->position().x());
}

void Slider::mouseMoveEvent(QMouseEvent* e) {
  if (tracking_) track(e->position().x());
}

void Slider::mouseReleaseEvent(QMouseEvent* e) {
  if (!tracking_) return;
  track(e->position().x());
  tracking_ = false;
}

void Slider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double cy = height() / 2.0, x = xForValue(value_);
  const QColor tint = isEnabled() ? QColor(0x00, 0x7A, 0xFF) : QColor(0xB4, 0xB4, 0xB4);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xB6, 0xB6, 0xB6));
  p.drawRoundedRect(QRectF(kThumb / 2.0, cy - 1, std::max(0.0, width() - kThumb * 1.0), 2), 1, 1);
  p.setBrush(tint);
  p.drawRoundedRect(QRectF(kThumb / 2.0, cy - 1, x - kThumb / 2.0, 2), 1, 1);
  p.setBrush(Qt::white);
  p.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
  p.drawEllipse(QPointF(x, cy), kThumb / 2.0 - 1, kThumb / 2.0 - 1);
}

ActivityIndicatorView::ActivityIndicatorView(Style style, QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setStyle(style);
  hide();
}

ActivityIndicatorView::~ActivityIndicatorView() = default;

void ActivityIndicatorView::setStyle(Style s) {
  style_ = s;
  color_ = s == Gray ? QColor(0x8E, 0x8E, 0x93) : QColor(Qt::white);
  int side = s == WhiteLarge ? 37 : 20;
  setBoundsSize(this, QSize(side, side));
  update();
}

void ActivityIndicatorView::setHidesWhenStopped(bool on) {
  hidesWhenStopped_ = on;
  if (!animating_) setVisible(!on);
}

void ActivityIndicatorView::startAnimating() {
  if (animating_) return;
  animating_ = true;
  show();
  step();
}

void ActivityIndicatorView::stopAnimating() {
  animating_ = false;
  if (hidesWhenStopped_) hide();
}

void ActivityIndicatorView::step() {
  if (!animating_) return;
  // The next turn of the ticks; a destroyed indicator ignores its pending tick.
  QPointer<ActivityIndicatorView> self(this);
  tick_ = mainQueue().postAfter(Millis(80), [self] {
    if (!self || !self->animating_) return;
    self->phase_ = (self->phase_ + 1) % 12;
    self->update();
    self->step();
  });
}

void ActivityIndicatorView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  double side = std::min(width(), height());
  p.translate(width() / 2.0, height() / 2.0);
  double outer = side / 2, inner = side * 0.22, thick = std::max(2.0, side * 0.09);
  for (int i = 0; i < 12; ++i) {
    QColor c = color_;
    int age = (phase_ - i + 12) % 12;
    c.setAlphaF(float(1.0 - age * 0.07));
    p.setPen(QPen(c, thick, Qt::SolidLine, Qt::RoundCap));
    p.save();
    p.rotate(i * 30.0);
    p.drawLine(QPointF(0, -inner - thick / 2), QPointF(0, -outer + thick / 2));
    p.restore();
  }
}

}  // namespace lintel::platform
