// The legibility check: looks at what a screen draws, not at its widgets' texts. For every
// visible widget that shows text (labels, the kit's buttons, line edits, other buttons with a
// text) inside `screen`:
//   (a) the contrast between the text's colour and the pixels drawn behind the text, measured
//       on a grab of the screen, is at least 4.5:1 (3:1 for large text: 18 points, or 14 points
//       bold; a point is a pixel of the window at scale 1, as in the kit), and the text is at
//       least 9 points high. A control that cannot be used now is held to the same figures
//       when it shows a value (a name, a delay, a state that is not one of the system's own
//       words); one whose title is a text of the string tables says "not now" by its grey and
//       needs 3:1;
//   (b) the text is not cut off: it fits its widget, its widget is not cut by a parent or the
//       window (scrolled content inside a scroll view may be), and a button's picture is not
//       drawn over its title. The kit shortens one line that does not fit (after shrinking its
//       font, where asked): a text of the string tables (the system's own words, also with
//       its placeholders filled in) may not be shortened at all; any other text (a name from
//       the user or a peer, a record) only in its middle, so that both of its ends show, and
//       two different texts of one list (one scroll view, else the screen) must not read the
//       same as drawn. A name in a kit label is shortened, or shrunk below the label's own
//       size, only where its row has no more room: not while the label could grow into empty
//       room beside it (up to the next shown sibling beside it, or its parent's edge, less the
//       gap a row keeps there; beside a kit button, up to what the button draws: the rest of
//       its frame is room too; a title view's text has the bar's room beside that view); the
//       failure says how many points were free;
//   (c) with the English table, no Han text that the program itself writes is shown: a text
//       written in its sources, or a Chinese string-table key (shown when its English text is
//       missing). A name the user gave, such as a device named in Chinese by a fixture, is
//       content and passes, and so does a text a test hands to a screen of its own;
//   (d) no string-table key is shown in place of its text.
// (c) and (d) apply with the shipped tables (zh-Hans, en) only.
// Controls without a text (switches, sliders) are checked for (b) only.
// A widget under another one (a dimmed backdrop, a pop-up) is not checked: the user does not
// read it. What lies over a text is asked where it shows (a text cut by the foot of a page that
// scrolls, at the middle of the part in sight). The failure lists every fault with the screen's
// name, the widget and the figure.
//
// The shared screenshot step (screenshot() in ui_test.h) runs it on every picture it takes.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QTextDocument>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/folders.h"
#include "platform/strings.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/drop_down.h"
#include "platform/ui/fading.h"
#include "platform/ui/controls.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/table_view.h"
#include "platform/ui/window.h"
#include "platform/ui/wrapped_text.h"
#include "support/drawn_bounds.h"

namespace lintel::testing {

namespace legibility {

inline double luminance(QColor c) {
  auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  c = c.toRgb();
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
inline double contrast(QColor a, QColor b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

inline bool isHan(char32_t c) {
  return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0x20000 && c <= 0x2FA1F);
}

// The maximal runs of Han characters in `text`.
inline QStringList hanRuns(const QString& text) {
  QStringList runs;
  QString run;
  for (char32_t c : text.toUcs4()) {
    if (isHan(c)) {
      run += QString::fromUcs4(&c, 1);
    } else if (!run.isEmpty()) {
      runs << run;
      run.clear();
    }
  }
  if (!run.isEmpty()) runs << run;
  return runs;
}

// The string tables of both languages, read from the resource folders, and the Han runs of
// the texts the program supplies (table keys and values, literals in its sources).
struct Texts {
  std::map<std::string, std::map<std::string, std::string>> tables;  // language -> key -> text
  std::map<std::string, std::set<std::string>> values;                // language -> its texts
  QSet<QString> programHan;
};

inline void addHan(QSet<QString>& to, const QString& text) {
  for (const QString& r : hanRuns(text)) to.insert(r);
}

inline std::map<std::string, std::string> readTable(const std::string& language) {
  std::map<std::string, std::string> merged;
  auto dirs = platform::resourceDirectories();
  std::reverse(dirs.begin(), dirs.end());
  for (const auto& d : dirs) {
    QDir folder(QString::fromStdString(d) + "/strings/" + QString::fromStdString(language));
    if (!folder.exists()) continue;
    for (const QString& f : folder.entryList({"*.strings"}, QDir::Files, QDir::Name)) {
      QFile file(folder.filePath(f));
      if (!file.open(QIODevice::ReadOnly)) continue;
      auto table = platform::parseStringsTable(file.readAll().toStdString());
      if (table)
        for (auto& [k, v] : *table) merged[k] = v;
    }
  }
  return merged;
}

// C++ source without its comments (string literals kept).
inline QString withoutComments(const QString& source) {
  QString out;
  out.reserve(source.size());
  // Quotes and the backslash by code (tools that scan this header read them more easily).
  const QChar quote(0x22), apostrophe(0x27), backslash(0x5C);
  enum { Code, String, Char, Line, Block } state = Code;
  for (qsizetype i = 0; i < source.size(); ++i) {
    const QChar c = source[i], next = i + 1 < source.size() ? source[i + 1] : QChar();
    switch (state) {
      case Code:
        if (c == '/' && next == '/') state = Line;
        else if (c == '/' && next == '*') state = Block, ++i;
        else {
          if (c == quote) state = String;
          else if (c == apostrophe && !(i > 0 && source[i - 1].isDigit())) state = Char;  // not 1 000 000
          out += c;
        }
        break;
      case String:
      case Char:
        out += c;
        if (c == backslash && i + 1 < source.size()) out += source[++i];
        else if ((state == String && c == quote) || (state == Char && c == apostrophe)) state = Code;
        break;
      case Line:
        if (c == '\n') state = Code, out += c;
        break;
      case Block:
        if (c == '*' && next == '/') state = Code, ++i;
        break;
    }
  }
  return out;
}

inline const Texts& texts() {
  static const Texts t = [] {
    Texts out;
    for (const char* lang : {"zh-Hans", "en"}) out.tables[lang] = readTable(lang);
    // A Chinese key reaches the English screen when its English text is missing; a table's
    // Chinese text reaches it only through a copy written in the sources (below).
    for (const auto& [lang, table] : out.tables)
      for (const auto& [k, v] : table) {
        out.values[lang].insert(v);
        addHan(out.programHan, QString::fromStdString(k));
      }
    // The screens' sources (beside the source tree's resource folder), log lines aside.
    QString sources;
    for (const auto& d : platform::resourceDirectories())
      if (QDir(QString::fromStdString(d) + "/../src/platform").exists()) sources = QString::fromStdString(d) + "/../src";
    // A string literal: a quote, then characters or escapes up to the closing quote.
    static const QRegularExpression literal(QStringLiteral("\x22((?:[^\x22\\\\\\n]|\\\\.)*)\x22"));
    for (const char* folder : {"MainInterface", "Common", "app", "platform/ui"}) {
      if (sources.isEmpty()) break;
      QDirIterator it(sources + "/" + folder, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
      while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QString source = withoutComments(QString::fromUtf8(file.readAll()));
        if (hanRuns(source).isEmpty()) continue;
        for (const QString& line : source.split('\n')) {
          if (line.contains("LINTEL_LOG") || hanRuns(line).isEmpty()) continue;
          for (auto m = literal.globalMatch(line); m.hasNext();) addHan(out.programHan, m.next().captured(1));
        }
      }
    }
    return out;
  }();
  return t;
}

// Whether `text` is one of the system's own words in `language`: a text of its string table,
// whole or with its placeholders (%@, %d, %1$@...) filled in.
inline bool isTableText(const QString& text, const std::string& language) {
  struct Matcher {
    std::set<std::string> plain;
    std::vector<QRegularExpression> formats;
  };
  static std::map<std::string, Matcher> matchers;
  auto found = matchers.find(language);
  if (found == matchers.end()) {
    Matcher m;
    static const QRegularExpression spec(QStringLiteral("%(?:[0-9]+\\$)?[-+ #0]*[0-9]*(?:\\.[0-9]+)?(?:hh|h|ll|l|q|z|t|j)?[@dDiuUxXoOfeEgGcCsSp]"));
    const auto& tx = texts();
    if (auto table = tx.values.find(language); table != tx.values.end()) {
      for (const std::string& v : table->second) {
        const QString value = QString::fromStdString(v).trimmed();
        if (value.isEmpty()) continue;
        m.plain.insert(value.toStdString());
        if (!value.contains('%')) continue;
        QString pattern;
        qsizetype at = 0;
        for (auto it = spec.globalMatch(value); it.hasNext();) {
          const auto match = it.next();
          pattern += QRegularExpression::escape(value.mid(at, match.capturedStart() - at)) + ".+";
          at = match.capturedEnd();
        }
        if (at == 0) continue;
        pattern += QRegularExpression::escape(value.mid(at));
        m.formats.emplace_back(QRegularExpression::anchoredPattern(pattern), QRegularExpression::DotMatchesEverythingOption);
      }
    }
    found = matchers.emplace(language, std::move(m)).first;
  }
  const QString whole = text.trimmed();
  if (found->second.plain.count(whole.toStdString())) return true;
  for (const auto& f : found->second.formats)
    if (f.match(whole).hasMatch()) return true;
  return false;
}

// A text composed of the table's words and a value filled in, cut into its segments: the words
// (a text of the table with a placeholder, its literal pieces; a text of the table before a
// colon; or one in square brackets after the value) and the values (a name, or another text of
// the table: then words too). Empty for a
// text that is not composed so, or that is a whole text of the table itself.
struct Segment {
  QString text;
  bool words = false;
};
inline std::vector<Segment> composedSegments(const QString& text, const std::string& language) {
  struct Formats {
    std::vector<std::pair<QRegularExpression, QStringList>> withPieces;  // pattern, literal pieces
    std::vector<QString> plain;
  };
  static std::map<std::string, Formats> formats;
  auto found = formats.find(language);
  if (found == formats.end()) {
    Formats f;
    // Printf's placeholders, and Qt's numbered ones (%1).
    static const QRegularExpression spec(QStringLiteral("%(?:[0-9]+\\$)?[-+ #0]*[0-9]*(?:\\.[0-9]+)?(?:hh|h|ll|l|q|z|t|j)?[@dDiuUxXoOfeEgGcCsSp]|%[0-9]+"));
    if (auto table = texts().values.find(language); table != texts().values.end())
      for (const std::string& v : table->second) {
        const QString value = QString::fromStdString(v).trimmed();
        if (value.isEmpty()) continue;
        if (!value.contains('%')) {
          f.plain.push_back(value);
          continue;
        }
        QString pattern;
        QStringList pieces;
        qsizetype at = 0;
        for (auto it = spec.globalMatch(value); it.hasNext();) {
          const auto m = it.next();
          pieces << value.mid(at, m.capturedStart() - at);
          pattern += QRegularExpression::escape(pieces.back()) + "(.+)";
          at = m.capturedEnd();
        }
        if (at == 0) continue;
        pieces << value.mid(at);
        pattern += QRegularExpression::escape(pieces.back());
        f.withPieces.emplace_back(QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                                                     QRegularExpression::DotMatchesEverythingOption),
                                  pieces);
      }
    found = formats.emplace(language, std::move(f)).first;
  }
  const QString whole = text.trimmed();
  if (std::find(found->second.plain.begin(), found->second.plain.end(), whole) != found->second.plain.end()) return {};
  auto value = [&](const QString& v) { return Segment{v, isTableText(v, language)}; };
  // A text of the table with its placeholders filled: the one with the most words.
  std::vector<Segment> best;
  qsizetype bestWords = -1;
  for (const auto& [pattern, pieces] : found->second.withPieces) {
    const auto m = pattern.match(whole);
    if (!m.hasMatch() || pieces.join(QString()).size() <= bestWords) continue;
    bestWords = pieces.join(QString()).size();
    best.clear();
    for (qsizetype i = 0; i < pieces.size(); ++i) {
      if (!pieces[i].isEmpty()) best.push_back({pieces[i], true});
      if (i + 1 < pieces.size()) best.push_back(value(m.captured(int(i + 1))));
    }
  }
  // Words before a colon, and the value after it: the longest such words. Where a text with a
  // placeholder matches too, the reading with more words stands ("添加联动:<name>" is the
  // linkage words and a name, not "添加" and a value "联动:<name>").
  const QChar wide(0xFF1A);
  QString head;
  for (const QString& w : found->second.plain) {
    if (w.size() <= head.size() || w.size() >= whole.size() || !whole.startsWith(w)) continue;
    const bool colon = w.endsWith(':') || w.endsWith(wide) || whole[w.size()] == ':' || whole[w.size()] == wide;
    if (colon) head = w;
  }
  if (!best.empty() && head.size() <= bestWords) return best;
  if (head.isEmpty() && best.empty()) {
    std::vector<Segment> notice;
    for (auto& [piece, words] : noticePieces(whole, [&](const QString& w) { return isTableText(w, language); }))
      notice.push_back({piece, words});
    if (!notice.empty()) return notice;
    // A value followed by a text of the table in square brackets, a row's tag ("<name> [Notice]").
    if (!whole.endsWith(']')) return {};
    const qsizetype open = whole.lastIndexOf('[');
    if (open <= 0) return {};
    const QString tag = whole.mid(open + 1, whole.size() - open - 2).trimmed();
    if (std::find(found->second.plain.begin(), found->second.plain.end(), tag) == found->second.plain.end()) return {};
    const QString before = whole.left(open).trimmed();
    if (before.isEmpty()) return {};
    return {value(before), {whole.mid(open), true}};
  }
  if (head.isEmpty()) return {};
  QString rest = whole.mid(head.size());
  while (!rest.isEmpty() && (rest.front() == ':' || rest.front() == wide || rest.front().isSpace())) rest.remove(0, 1);
  if (rest.isEmpty()) return {};
  return {{head, true}, value(rest)};
}

// What is wrong with `drawn`, as the kit draws the composed text `segments` (on one line, or on
// two joined by a line feed): its words must show whole, and a name may lose only its middle,
// never its start or its end. Empty when nothing is.
inline std::string composedFault(const std::vector<Segment>& segments, const QString& drawn) {
  const QChar ellipsis(0x2026), wide(0xFF1A);
  auto separator = [&](QChar c) { return c.isSpace() || c == ':' || c == wide; };
  auto core = [&](QString s) {
    while (!s.isEmpty() && separator(s.back())) s.chop(1);
    while (!s.isEmpty() && separator(s.front())) s.remove(0, 1);
    return s;
  };
  qsizetype p = 0;
  for (size_t i = 0; i < segments.size(); ++i) {
    while (p < drawn.size() && separator(drawn[p])) ++p;
    const QString want = core(segments[i].text);
    if (want.isEmpty()) continue;
    if (segments[i].words) {
      if (!drawn.mid(p).startsWith(want))
        return "its words \"" + want.toStdString() + "\" are cut: drawn \"" + drawn.toStdString() + "\"";
      p += want.size();
      continue;
    }
    // The name runs up to the next words, else to the end.
    qsizetype end = drawn.size();
    for (size_t j = i + 1; j < segments.size(); ++j) {
      const QString next = core(segments[j].text);
      if (!segments[j].words || next.isEmpty()) continue;
      end = drawn.indexOf(next, p);
      if (end < 0)
        return "its words \"" + next.toStdString() + "\" are cut: drawn \"" + drawn.toStdString() + "\"";
      break;
    }
    const QString shown = core(drawn.mid(p, end - p));
    p = end;
    if (shown == want) continue;
    const qsizetype dot = shown.indexOf(ellipsis);
    const QString start = dot < 0 ? shown : shown.left(dot), tail = dot < 0 ? QString() : shown.mid(dot + 1);
    if (start.isEmpty() || !want.startsWith(start))
      return "its name \"" + want.toStdString() + "\" loses its start: drawn \"" + drawn.toStdString() + "\"";
    if (tail.isEmpty() || !want.endsWith(tail))
      return "its name \"" + want.toStdString() + "\" loses its end: drawn \"" + drawn.toStdString() + "\"";
  }
  return {};
}

// Whether `text` is a key of a shipped string table.
inline bool isTableKey(const QString& text) {
  const std::string whole = text.trimmed().toStdString();
  for (const auto& [lang, table] : texts().tables)
    if (table.count(whole)) return true;
  return false;
}

// One widget's text as drawn: the text, its font, colour and the rectangle it takes in the
// widget (before any clipping), and whether the widget elides what does not fit.
struct ShownText {
  QString text;
  QFont font;
  QColor color;
  QRect rect;         // where the glyphs go, widget coordinates
  QRect available;    // where they may go (the widget's painted area)
  bool elides = false;
  bool wraps = false;
  int room = 0;  // the width an eliding widget has for its text
  QString drawn;  // what an eliding widget draws of the text (the text when it fits)
  Qt::TextElideMode mode = Qt::ElideRight;  // where an eliding widget shortens it
  bool fixedField = false;  // a line edit that cannot be edited or focused: what it cuts stays cut
};

inline QString plain(const QString& text, Qt::TextFormat format) {
  if (format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text))) {
    QTextDocument d;
    d.setHtml(text);
    return d.toPlainText();
  }
  return text;
}

// The colour most of a rich text is drawn in (its longest run's, where the text sets one): what
// to look for on the screen, rather than the label's own colour, which the text may not use.
inline std::optional<QColor> richTextInk(const QString& text, Qt::TextFormat format) {
  if (!(format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text)))) return std::nullopt;
  QTextDocument d;
  d.setHtml(text);
  std::optional<QColor> ink;
  int longest = 0;
  for (QTextBlock b = d.begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      if (!f.isValid() || f.text().trimmed().isEmpty() || f.length() <= longest) continue;
      const QTextCharFormat cf = f.charFormat();
      if (cf.hasProperty(QTextFormat::ForegroundBrush)) {
        ink = cf.foreground().color();
        longest = f.length();
      }
    }
  return ink;
}

inline std::optional<ShownText> shownText(const QWidget* w) {
  ShownText t;
  if (auto* bar = qobject_cast<const platform::TabBar*>(w->parentWidget())) {
    for (int i = 0; i < bar->count(); ++i) {
      if (bar->buttonAt(i) != w) continue;
      t.text = bar->titleAt(i);
      if (t.text.isEmpty()) return std::nullopt;
      t.font = w->font();
      t.font.setPixelSize(platform::TabBar::kTitleSize);
      t.color = bar->titleColorAt(i);
      t.rect = QFontMetrics(t.font).boundingRect(platform::TabBar::titleRect(w->width()).toRect(), Qt::AlignCenter, t.text);
      t.available = w->rect();
      return t;
    }
  }
  if (auto* b = qobject_cast<const platform::Button*>(w)) {
    t.text = b->currentTitle();
    if (t.text.isEmpty()) return std::nullopt;
    t.font = b->titleFont();
    t.color = b->drawnTitleColor();
    const QRectF tr = b->titleRectForContentRect(b->contentRectForBounds(QRectF(b->rect())));
    const QFontMetrics fm(t.font);
    const int h = fm.height();
    t.rect = QRect(int(std::floor(tr.left())), int(std::round(tr.center().y() - h / 2.0)), int(std::ceil(tr.width())), h);
    t.available = b->rect();
    t.elides = true;  // the kit draws the title shortened to its rectangle
    t.room = int(std::ceil(tr.width())) + 1;
    t.drawn = b->drawnTitle();
    t.mode = b->titleLineBreakMode();
    return t;
  }
  if (auto* l = qobject_cast<const QLabel*>(w)) {
    t.text = plain(l->text(), l->textFormat());
    if (l->buddy()) {
      // A label with a buddy draws its mnemonic's "&" as the next letter's underline ("&&" as
      // one "&").
      t.text.replace(QStringLiteral("&&"), QChar(0x1));
      t.text.remove(QLatin1Char('&'));
      t.text.replace(QChar(0x1), QLatin1Char('&'));
    }
    if (t.text.trimmed().isEmpty()) return std::nullopt;
    auto* kit = qobject_cast<const platform::Label*>(l);
    t.font = kit ? kit->fittedFont() : l->font();
    t.color = richTextInk(l->text(), l->textFormat()).value_or(l->palette().color(l->foregroundRole()));
    t.wraps = l->wordWrap();
    // The kit's labels elide one line of plain text that does not fit.
    t.elides = kit && kit->numberOfLines() == 1 && !t.wraps && t.text == l->text();
    QRect box = l->contentsRect();
    if (!t.elides) box.adjust(l->margin(), l->margin(), -l->margin(), -l->margin());
    const QFontMetrics fm(t.font);
    const int flags = int(l->alignment()) | (t.wraps ? Qt::TextWordWrap : 0);
    // One line of a kit label is drawn elided to its box.
    // (Several lines of plain text: each word as the kit draws it, one too wide shortened.)
    t.drawn = kit && (t.elides || t.wraps) && t.text == l->text() ? kit->drawnText() : t.text;
    const bool whole = t.elides ? fm.horizontalAdvance(t.text) <= box.width() : t.drawn == t.text;
    t.mode = kit ? kit->lineBreakMode() : Qt::ElideRight;
    t.rect = fm.boundingRect(box, flags, whole ? t.text : t.drawn);
    t.room = box.width();
    t.available = l->rect();
    return t;
  }
  if (auto* e = qobject_cast<const QLineEdit*>(w)) {
    const bool placeholder = e->text().isEmpty();
    t.text = placeholder ? e->placeholderText() : (e->echoMode() == QLineEdit::Normal ? e->text() : QString());
    if (t.text.isEmpty()) return std::nullopt;
    t.font = e->font();
    t.color = e->palette().color(placeholder ? QPalette::PlaceholderText : QPalette::Text);
    const QFontMetrics fm(t.font);
    const QMargins margins = e->textMargins();
    QRect box = e->rect().adjusted(4 + margins.left(), 0, -4 - margins.right(), 0);
    if (!placeholder && (e->isReadOnly() || e->focusPolicy() == Qt::NoFocus || !e->isEnabled())) {
      // A field the user can neither edit nor focus never scrolls: it is read as a label, its
      // text where the field drew it (from the cursor's place), and what lies past its edges is
      // cut.
      const int before = fm.horizontalAdvance(t.text.left(e->cursorPosition()));
      const QRect cursor = e->inputMethodQuery(Qt::ImCursorRectangle).toRect();
      const int width = fm.horizontalAdvance(t.text);
      const int left = width <= box.width() || cursor.isNull() ? fm.boundingRect(box, int(e->alignment()), t.text).left()
                                                               : cursor.left() + 5 - before;
      t.rect = QRect(left, box.top() + (box.height() - fm.height()) / 2, width, fm.height());
      t.available = box;
      t.fixedField = true;
      t.drawn = t.text;
      return t;
    }
    t.rect = fm.boundingRect(box, int(e->alignment()), t.text) & box;  // a line edit scrolls its text
    t.available = e->rect();
    t.elides = true;
    if (placeholder) {
      // A placeholder does not scroll: Qt shortens it at its end.
      t.room = box.width();
      t.drawn = fm.horizontalAdvance(t.text) <= box.width() ? t.text : fm.elidedText(t.text, Qt::ElideRight, box.width());
    } else {
      t.room = box.width() + fm.horizontalAdvance(t.text);
      t.drawn = t.text;
    }
    return t;
  }
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) {
    t.text = b->text();
    if (t.text.isEmpty()) return std::nullopt;
    t.font = b->font();
    t.color = b->palette().color(QPalette::ButtonText);
    const QFontMetrics fm(t.font);
    t.rect = fm.boundingRect(b->rect(), Qt::AlignCenter, t.text);
    t.available = b->rect();
    return t;
  }
  return std::nullopt;
}

// The share of a view's own paint that reaches the screen: its alpha and its parents'.
inline double drawnOpacity(const QWidget* w) {
  double a = 1;
  for (; w; w = w->parentWidget()) a *= platform::alpha(w);
  return a;
}

// Whether a background of colour `c`, painted by `w`, hides what lies under it. A touch
// surface tinted by a few per cent (a tile's whole-tile button) lets what is under it read:
// the grab shows that text through its tint, and its contrast is measured there. A dimmed
// backdrop (40 %) does hide.
inline bool hidesUnder(const QWidget* w, QColor c) { return c.alphaF() * drawnOpacity(w) >= 0.1; }

// The share of what lies under `w` that its own ground hides (0 to 1): its background's alpha
// and its own and its parents' alpha. A view with a picture, a list, an alert hides it all.
inline double groundAlpha(const QWidget* w) {
  double a = 0;
  if (w->autoFillBackground() || w->testAttribute(Qt::WA_OpaquePaintEvent) || w->testAttribute(Qt::WA_StyledBackground))
    a = 1;
  else if (auto* v = qobject_cast<const platform::View*>(w))
    a = v->backgroundColor().alphaF();
  else if (auto* b = qobject_cast<const platform::Button*>(w))
    a = b->backgroundColor().alphaF();
  else if (qobject_cast<const QAbstractScrollArea*>(w) || dynamic_cast<const platform::AlertView*>(w) ||
           dynamic_cast<const platform::ActionSheet*>(w))
    a = 1;
  return a * drawnOpacity(w);
}

// Whether `w` itself (not its children) paints at `p` (w's coordinates): its ground where it
// hides what is under it, and the pictures it drew where it drew them.
inline bool paintsItselfAt(const QWidget* w, QPoint p, bool foreground = false) {
  if (groundAlpha(w) >= 0.1) return true;
  if (w->autoFillBackground() || w->testAttribute(Qt::WA_OpaquePaintEvent) || w->testAttribute(Qt::WA_StyledBackground))
    return true;
  const bool pictures = (qobject_cast<const platform::ImageView*>(w) && !static_cast<const platform::ImageView*>(w)->image().isNull());
  auto* b = qobject_cast<const platform::Button*>(w);
  const bool buttonPictures = b && (!b->backgroundImage(platform::ControlState(b->state())).isNull() ||
                                    !b->backgroundImage(platform::StateNormal).isNull() ||
                                    (foreground && !b->image(platform::ControlState(b->state())).isNull()));
  if (!pictures && !buttonPictures) return false;
  // Where it drew them in its last paint (a picture fitted in its frame leaves the rest clear).
  const auto drawn = platform::drawnPictures(w);
  if (drawn.empty()) return pictures || !b->backgroundImage(platform::StateNormal).isNull();
  for (const auto& d : drawn)
    if ((d.rect & QRectF(w->rect())).contains(QPointF(p) + QPointF(0.5, 0.5))) return true;
  return false;
}

// The view that paints at `p` (w's coordinates) on top: `w` or one of its shown children (the
// last drawn first); null when none does. `foreground`: a button's picture counts too.
inline const QWidget* painterAt(const QWidget* w, QPoint p, bool foreground = false) {
  if (!w->isVisible() || !w->rect().contains(p)) return nullptr;
  const auto& children = w->children();
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if (auto* c = qobject_cast<const QWidget*>(*it); c && !c->isWindow())
      if (const QWidget* found = painterAt(c, p - c->pos(), foreground)) return found;
  return paintsItselfAt(w, p, foreground) ? w : nullptr;
}

// Whether `w` (or one of its shown children) paints at `p` (w's coordinates).
inline bool paintsAt(const QWidget* w, QPoint p) { return painterAt(w, p) != nullptr; }

// What is drawn later than `w` over its point `p`: the view that paints there (`by`), the later
// sibling of `w` or of one of its ancestors that holds it (`top`), and whether that is a sibling
// of `w` itself (a neighbour in its row) rather than a layer over what holds `w` (a pop-up,
// another screen).
struct Cover {
  const QWidget* by = nullptr;
  const QWidget* top = nullptr;
  bool sibling = false;
};
inline Cover coverAt(const QWidget* w, QPoint p, const QWidget* screen, bool siblingsOnly = false) {
  for (const QWidget* c = w; c && c != screen; c = c->parentWidget()) {
    const QWidget* parent = c->parentWidget();
    if (!parent) break;
    const QPoint at = w->mapTo(parent, p);
    const auto& siblings = parent->children();
    // The last drawn first: the one on top.
    for (auto it = siblings.rbegin(); it != siblings.rend() && *it != c; ++it) {
      auto* s = qobject_cast<const QWidget*>(*it);
      if (!s || s->isWindow()) continue;
      // A neighbour's picture hides the text as its ground does.
      if (const QWidget* by = painterAt(s, at - s->pos(), c == w)) return {by, s, c == w};
    }
    if (siblingsOnly) break;
  }
  return {};
}

// Whether something drawn later than `w` (a later sibling of it or of an ancestor, below
// `screen`) covers the point `p` of `w`.
inline bool covered(const QWidget* w, QPoint p, const QWidget* screen) { return coverAt(w, p, screen).by != nullptr; }

// A layer the user does not read through now: an alert or an action sheet, a view of the
// window itself (a screen presented over another, a pop-up, a toast or a backdrop the kit adds
// above the screens), or a dimmed backdrop (a dark ground that lets what is under it show
// dimmed and holds no text on that ground).
// The colour of `w`'s own ground.
inline QColor groundColour(const QWidget* w) {
  if (auto* v = qobject_cast<const platform::View*>(w)) return v->backgroundColor();
  if (auto* b = qobject_cast<const platform::Button*>(w)) return b->backgroundColor();
  return w->palette().color(w->backgroundRole());
}

// Whether a shown text under `box` lies on `box`'s own ground (no view between them has a
// ground of its own: a panel on a backdrop holds the panel's texts, not the backdrop).
inline bool holdsTextOnItsGround(const QWidget* box) {
  for (const QWidget* d : box->findChildren<const QWidget*>()) {
    if (d->isWindow() || !d->isVisibleTo(box) || !shownText(d)) continue;
    bool onBox = true;
    for (const QWidget* p = d->parentWidget(); p && p != box; p = p->parentWidget())
      if (groundAlpha(p) >= 0.1) {
        onBox = false;
        break;
      }
    if (onBox) return true;
  }
  return false;
}
inline bool isLayer(const QWidget* v) {
  if (dynamic_cast<const platform::AlertView*>(v) || dynamic_cast<const platform::ActionSheet*>(v)) return true;
  if (v->parentWidget() && qobject_cast<const platform::Window*>(v->parentWidget())) return true;
  // A list dropped down beside its field lies over the screen as a pop-up does: what it covers
  // is not read while it shows, whether it covers all of a text or part of it.
  if (platform::dropDownFieldOf(v)) return true;
  // (A backdrop that takes taps may be a button without a title.)
  auto* button = qobject_cast<const platform::Button*>(v);
  if (!qobject_cast<const platform::View*>(v) && !(button && button->currentTitle().isEmpty())) return false;
  const QColor g = groundColour(v);
  return g.alpha() > 0 && g.alpha() < 255 && std::max({g.red(), g.green(), g.blue()}) <= 0x40 && !holdsTextOnItsGround(v);
}

// Whether a layer over `w` lies over the rectangle `r` of `w`: a later sibling of `w` or of an
// ancestor, below `screen`, that is a layer or holds one there.
inline const QWidget* layerOver(const QWidget* w, QRect r, const QWidget* screen) {
  std::function<const QWidget*(const QWidget*, QRect)> find = [&](const QWidget* v, QRect at) -> const QWidget* {
    if (!v->isVisible() || !(at & v->rect()).isValid() || (at & v->rect()).isEmpty()) return nullptr;
    if (isLayer(v)) return v;
    for (const QObject* o : v->children())
      if (auto* c = qobject_cast<const QWidget*>(o); c && !c->isWindow())
        if (const QWidget* found = find(c, at.translated(-c->pos()))) return found;
    return nullptr;
  };
  for (const QWidget* c = w; c && c != screen; c = c->parentWidget()) {
    const QWidget* parent = c->parentWidget();
    if (!parent) break;
    const QRect at(w->mapTo(parent, r.topLeft()), r.size());
    bool after = false;
    for (const QObject* o : parent->children()) {
      if (o == c) {
        after = true;
        continue;
      }
      auto* s = qobject_cast<const QWidget*>(o);
      if (!after || !s || s->isWindow()) continue;
      if (const QWidget* found = find(s, at.translated(-s->pos()))) return found;
    }
  }
  return nullptr;
}

// Whether `v` or a view between it and `top` is a layer (a pop-up's own view lies in its layer).
inline bool inLayer(const QWidget* v, const QWidget* top) {
  for (; v; v = v->parentWidget()) {
    if (isLayer(v)) return true;
    if (v == top) break;
  }
  return false;
}


// The boxes drawn over the point `p` of `w` (every view drawn later than `w` that paints
// there): the share of `w`'s text that still shows through them, and the top one of them that
// holds text on its ground, with that ground's colour. No box when none holds text, or when it
// fades in or out now.
struct ReadThrough {
  const QWidget* box = nullptr;
  double through = 0;
  QColor ground;
};
inline ReadThrough readsThrough(const QWidget* w, QPoint p, const QWidget* screen) {
  double through = 1;
  const QWidget* box = nullptr;
  std::function<void(const QWidget*, QPoint)> visit = [&](const QWidget* v, QPoint at) {
    if (!v->isVisible() || v->isWindow() || !v->rect().contains(at)) return;
    if (paintsItselfAt(v, at)) {
      through *= 1 - std::clamp(groundAlpha(v), 0.0, 1.0);
      if (groundAlpha(v) >= 0.1 && holdsTextOnItsGround(v)) box = v;
    }
    for (const QObject* o : v->children())
      if (auto* c = qobject_cast<const QWidget*>(o)) visit(c, at - c->pos());
  };
  for (const QWidget* c = w; c && c != screen; c = c->parentWidget()) {
    const QWidget* parent = c->parentWidget();
    if (!parent) break;
    const QPoint at = w->mapTo(parent, p);
    bool after = false;
    for (const QObject* o : parent->children()) {
      if (o == c) {
        after = true;
        continue;
      }
      if (auto* s = qobject_cast<const QWidget*>(o); after && s) visit(s, at - s->pos());
    }
  }
  if (!box || platform::isFading(box)) return {};
  QColor ground = groundColour(box);
  ground.setAlpha(255);
  return {box, through, ground};
}

inline std::string describe(const QWidget* w, const QString& text) {
  std::ostringstream s;
  s << (w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName().toStdString());
  if (!text.isEmpty()) s << " \"" << text.left(40).toStdString() << "\"";
  return s.str();
}

// The colour behind the text: the most common colour of the text's box that is not (nearly)
// the text's colour; when nearly all of the box is, the box's average (the text does not stand
// out from it).
inline QColor backgroundBehind(const QImage& img, QRect box, QColor text) {
  QHash<quint32, std::array<qint64, 4>> bins;  // quantised colour -> sum r, g, b, count
  qint64 all = 0, textLike = 0, sr = 0, sg = 0, sb = 0;
  const QRgb t = text.rgb();
  for (int y = box.top(); y <= box.bottom(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = box.left(); x <= box.right(); ++x) {
      const QRgb px = line[x];
      ++all;
      sr += qRed(px), sg += qGreen(px), sb += qBlue(px);
      const int d = std::max({std::abs(qRed(px) - qRed(t)), std::abs(qGreen(px) - qGreen(t)), std::abs(qBlue(px) - qBlue(t))});
      if (d <= 40) {
        ++textLike;
        continue;
      }
      auto& bin = bins[(quint32(qRed(px) >> 3) << 10) | (quint32(qGreen(px) >> 3) << 5) | quint32(qBlue(px) >> 3)];
      bin[0] += qRed(px), bin[1] += qGreen(px), bin[2] += qBlue(px), ++bin[3];
    }
  }
  if (all == 0) return text;
  if (double(all - textLike) < 0.15 * double(all) || bins.isEmpty())
    return QColor(int(sr / all), int(sg / all), int(sb / all));
  const std::array<qint64, 4>* best = nullptr;
  for (const auto& b : bins)
    if (!best || b[3] > (*best)[3]) best = &b;
  return QColor(int((*best)[0] / (*best)[3]), int((*best)[1] / (*best)[3]), int((*best)[2] / (*best)[3]));
}

// Whether some pixel of `box` has (nearly) the text's colour.
// Where a stroke is thinner than a pixel (a small Chinese text), no pixel takes the whole
// colour: one that lies nearer to it than a third of the way from the ground counts.
inline bool inkShows(const QImage& img, QRect box, QColor text) {
  const QRgb t = text.rgb();
  const QRgb g = backgroundBehind(img, box, text).rgb();
  const int near = std::max(16, int(0.3 * std::max({std::abs(qRed(g) - qRed(t)), std::abs(qGreen(g) - qGreen(t)),
                                                    std::abs(qBlue(g) - qBlue(t))})));
  for (int y = box.top(); y <= box.bottom(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = box.left(); x <= box.right(); ++x) {
      const QRgb px = line[x];
      if (std::max({std::abs(qRed(px) - qRed(t)), std::abs(qGreen(px) - qGreen(t)), std::abs(qBlue(px) - qBlue(t))}) <= near)
        return true;
    }
  }
  return false;
}

// What a scroll view can bring into sight, in its viewport's coordinates: the viewport,
// stretched in each direction that the view scrolls by as far as its range reaches from where
// it stands now. Up and down it scrolls wherever its range allows (by the wheel and by a drag
// of its content, also where its bar is hidden, as in the kit's lists); sideways only where
// its horizontal scroll bar may show. A view that scrolls up and down does not bring into
// sight what sticks out sideways.
inline QRect reachable(const QAbstractScrollArea* area) {
  QRect r = area->viewport()->rect();
  const QScrollBar* v = area->verticalScrollBar();
  if (v->maximum() > v->minimum()) r.adjust(0, v->minimum() - v->value(), 0, v->maximum() - v->value());
  const QScrollBar* h = area->horizontalScrollBar();
  if (area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && h->maximum() > h->minimum())
    r.adjust(h->minimum() - h->value(), 0, h->maximum() - h->value(), 0);
  return r;
}

// The scroll view whose viewport `p` is, if it is one.
inline const QAbstractScrollArea* scrollAreaOf(const QWidget* p) {
  auto* area = p && p->parentWidget() ? qobject_cast<const QAbstractScrollArea*>(p->parentWidget()) : nullptr;
  return area && area->viewport() == p ? area : nullptr;
}

// Where `r` (w's coordinates) is cut on the way up to `screen`: the rectangle that shows, and
// the first ancestor that cuts it (null when none does). A scroll view's viewport cuts its
// content by design where scrolling brings it into sight (reachable() above; what lies past
// that is cut, and the scroll view is named as what cuts it), and so does a container whose
// content was slid up or left out of it (a row slid aside to show its delete button, a page
// moved off): those count as scrolled.
struct Clip {
  QRect shown;
  const QWidget* cutBy = nullptr;
  bool scrolled = false;
};
inline Clip clip(const QWidget* w, QRect r, const QWidget* screen) {
  Clip c;
  c.shown = QRect(w->mapTo(screen, r.topLeft()), r.size());
  const QWidget* below = nullptr;  // the child of `p` on the way down to w
  for (const QWidget* p = w; p; below = p, p = p->parentWidget()) {
    const QRect area(p == screen ? QPoint(0, 0) : p->mapTo(screen, QPoint(0, 0)), p->size());
    const QRect next = c.shown & area;
    if (next != c.shown) {
      // Slid up or left out of sight (a row slid aside, a tip that slides in from above).
      const bool slid = below && (below != w || next.isEmpty()) && (below->x() < 0 || below->y() < 0);
      // Wholly outside the window: not drawn at all now (a toast before it rises).
      const bool offScreen = p == screen && next.isEmpty();
      if (const QAbstractScrollArea* scrollArea = p != screen ? scrollAreaOf(p) : nullptr) {
        if (reachable(scrollArea).translated(area.topLeft()).contains(c.shown))
          c.scrolled = true;
        else if (!c.cutBy)
          c.cutBy = scrollArea;
      } else if (slid || offScreen)
        c.scrolled = true;
      else if (!c.cutBy && p != w)
        c.cutBy = p;
    }
    c.shown = next;
    if (p == screen) break;
  }
  return c;
}

// The empty room beside `w` in its parent, in points: from each of its sides to the next shown
// sibling beside it (one whose band of rows meets its own and that does not lie over it) or,
// where none is, to the parent's edge. Hidden widgets give their place back.
struct RoomBeside {
  int left = 0, right = 0;
  bool leftEdge = true, rightEdge = true;  // the room reaches the parent's edge
};
inline RoomBeside roomBeside(const QWidget* w) {
  RoomBeside r;
  const QWidget* parent = w->parentWidget();
  if (!parent) return r;
  const QRect g = w->geometry();
  int left = 0, right = parent->width();  // the room's edges, the parent's coordinates
  for (const QObject* o : parent->children()) {
    auto* s = qobject_cast<const QWidget*>(o);
    if (!s || s == w || s->isWindow() || !s->isVisible() || s->width() <= 0 || s->height() <= 0) continue;
    const QRect sg = s->geometry();
    if (sg.bottom() < g.top() || sg.top() > g.bottom()) continue;  // above or below it
    if (sg.left() > g.right() && sg.left() < right) {
      right = sg.left();
      r.rightEdge = false;
    } else if (sg.right() < g.left() && sg.right() + 1 > left) {
      left = sg.right() + 1;
      r.leftEdge = false;
    } else if (sg.left() < g.left() && sg.right() >= g.left() && sg.right() < g.right()) {
      left = std::max(left, g.left());  // lies across its left edge (a tap frame wider than its word)
      r.leftEdge = false;
    } else if (sg.right() > g.right() && sg.left() <= g.right() && sg.left() > g.left()) {
      right = std::min(right, g.right() + 1);  // across its right edge
      r.rightEdge = false;
    }
  }
  r.left = std::max(0, g.left() - left);
  r.right = std::max(0, right - g.right() - 1);
  return r;
}

// The gaps a row keeps around a text: to a neighbour beside it, and to the edge of what holds
// it. Room beyond these is room the text could have.
inline constexpr int kGapToNeighbour = 8;
inline constexpr int kGapToEdge = 16;

// Where the room beside `g` (in `parent`) ends on one side at a kit button: the part of the
// button's frame there beyond what it draws (its picture and its words as drawn), up to that
// end of the room. A frame may run on past its word, even over `g`.
inline int buttonEmptyToward(const QWidget* parent, const QRect& g, const RoomBeside& beside, bool onLeft) {
  if (onLeft ? beside.leftEdge : beside.rightEdge) return 0;
  const int end = onLeft ? g.left() - beside.left : g.right() + 1 + beside.right;  // where the room ends
  for (const QObject* o : parent->children()) {
    auto* b = qobject_cast<const platform::Button*>(o);
    if (!b || b->isWindow() || !b->isVisible()) continue;
    const QRect bg = b->geometry();
    if (bg.bottom() < g.top() || bg.top() > g.bottom()) continue;
    if (onLeft ? !(bg.left() < end && bg.right() + 1 >= end) : !(bg.left() <= end && bg.right() >= end)) continue;
    // One with a ground, a background picture or a border fills its frame.
    if (b->backgroundColor().alpha() || (b->borderWidth() > 0 && b->borderColor().alpha()) ||
        !b->backgroundImage(platform::ControlState(b->state())).isNull() || !b->backgroundImage().isNull())
      return 0;
    const QRectF content = b->contentRectForBounds(QRectF(b->rect()));
    QRectF drawn;
    if (!b->image().isNull()) drawn = b->imageRectForContentRect(content);
    if (const QString words = b->drawnTitle(); !words.isEmpty()) {
      const QRectF tr = b->titleRectForContentRect(content);
      const double wide = std::min(tr.width(), QFontMetricsF(b->titleFont()).horizontalAdvance(words));
      const auto align = b->contentHorizontalAlignment();
      const double x = align == platform::Button::AlignLeft    ? tr.left()
                       : align == platform::Button::AlignRight ? tr.right() - wide
                                                               : tr.center().x() - wide / 2;
      drawn |= QRectF(x, tr.top(), wide, tr.height());
    }
    drawn &= QRectF(b->rect());
    if (drawn.isEmpty()) return 0;
    return std::max(0, onLeft ? end - bg.left() - int(std::ceil(drawn.right())) : bg.left() + int(std::floor(drawn.left())) - end);
  }
  return 0;
}

// The free room beside `w` on its line: the room beside it (roomBeside) less the gaps a row
// keeps there, and the part of a neighbouring plain label that its text leaves empty (its
// words could move over: the label is wider than its text), less the edge's gap where that
// label runs to its parent's edge. `left` and `right` are the room next to `w`, `further` the
// room its neighbours' labels leave empty.
struct LineRoom {
  int free = 0;
  int left = 0, right = 0, further = 0;
};
inline LineRoom lineRoom(const QWidget* w) {
  LineRoom r;
  const QWidget* parent = w->parentWidget();
  if (!parent) return r;
  const RoomBeside beside = roomBeside(w);
  r.left = beside.left;
  r.right = beside.right;
  const QRect g = w->geometry();
  // A kit button beside it whose frame runs on past what it draws (a tap area wider than its
  // word or picture): that empty part is room too, the gap kept from what the button draws.
  auto sideFree = [](const QWidget* parent, const QRect& g, const RoomBeside& beside, bool onLeft, int& empty) {
    empty = buttonEmptyToward(parent, g, beside, onLeft);
    const bool edge = onLeft ? beside.leftEdge : beside.rightEdge;
    return std::max(0, (onLeft ? beside.left : beside.right) + empty - (edge ? kGapToEdge : kGapToNeighbour));
  };
  int emptyLeft = 0, emptyRight = 0;
  r.free = sideFree(parent, g, beside, true, emptyLeft) + sideFree(parent, g, beside, false, emptyRight);
  // A text of a title view that a screen puts on the navigation bar, as wide as that view on a
  // side: the room beside the view on the bar is the text's room there.
  if (auto* bar = qobject_cast<const platform::NavigationBar*>(parent->parentWidget()); bar && bar->titleWidget() == parent) {
    const RoomBeside around = roomBeside(parent);
    int empty = 0;
    if (g.left() <= 0 && beside.leftEdge) {
      r.free += sideFree(bar, parent->geometry(), around, true, empty);
      r.left += around.left, emptyLeft += empty;
    }
    if (g.right() + 1 >= parent->width() && beside.rightEdge) {
      r.free += sideFree(bar, parent->geometry(), around, false, empty);
      r.right += around.right, emptyRight += empty;
    }
  }
  // The neighbours that end the room on each side.
  for (const QObject* o : parent->children()) {
    auto* s = qobject_cast<const platform::Label*>(o);
    if (!s || s == w || s->isWindow() || !s->isVisible() || s->width() <= 0 || groundAlpha(s) >= 0.1) continue;
    const QRect sg = s->geometry();
    if (sg.bottom() < g.top() || sg.top() > g.bottom()) continue;
    const bool onRight = !beside.rightEdge && sg.left() == g.right() + 1 + beside.right;
    const bool onLeft = !beside.leftEdge && sg.right() + 1 == g.left() - beside.left;
    if (!onRight && !onLeft) continue;
    const auto t = shownText(s);
    if (!t || t->text.trimmed().isEmpty()) continue;
    const QRect glyphs = t->rect & s->rect();
    if (glyphs.isEmpty()) continue;
    // A neighbour that runs to the parent's edge keeps its words the edge's gap from it.
    const bool toTheEdge = onRight ? sg.right() + 1 >= parent->width() : sg.left() <= 0;
    r.further += std::max(0, s->width() - glyphs.width() - (toTheEdge ? kGapToEdge : 0));
  }
  r.free += r.further;
  r.further += emptyLeft + emptyRight;
  return r;
}
// Less free room than this beside a shortened name is a row's slack, not room it was denied
// (unless the name needs less to show whole).
inline constexpr int kRoomWorthTaking = 12;

inline bool isLarge(const QFont& f) {
  const int px = QFontInfo(f).pixelSize();
  return px >= 18 || (f.bold() && px >= 14);
}

// The free room beside `w` (as lineRoom counts it on each side, less the gap a row keeps) on
// the sides its text grows toward as it lengthens: after a text set to the left, before one set
// to the right, on both sides of a centred one.
inline int freeToward(const QWidget* w, Qt::Alignment alignment) {
  const QWidget* parent = w->parentWidget();
  if (!parent) return 0;
  const Qt::Alignment h = alignment & Qt::AlignHorizontal_Mask;
  const bool toLeft = h & (Qt::AlignRight | Qt::AlignHCenter), toRight = !(h & Qt::AlignRight);
  const RoomBeside beside = roomBeside(w);
  int free = 0;
  for (const bool onLeft : {true, false}) {
    if (onLeft ? !toLeft : !toRight) continue;
    const int empty = buttonEmptyToward(parent, w->geometry(), beside, onLeft);
    const bool edge = onLeft ? beside.leftEdge : beside.rightEdge;
    free += std::max(0, (onLeft ? beside.left : beside.right) + empty - (edge ? kGapToEdge : kGapToNeighbour));
  }
  return free;
}

// What a shortened name leaves unused of its room: the piece of the drawn text that holds an
// ellipsis the kit put in (its line; for wrapped words, the word), the points of the room it
// leaves empty, and the least that one more of the name's characters would take there (the
// character after its head or before its tail, measured in the piece's font as the piece grown
// by it). Nullopt where nothing was shortened or the drawn text cannot be matched to the text.
struct UnusedNameRoom {
  QString piece;
  int unused = 0, next = 0;
};
inline std::optional<UnusedNameRoom> unusedNameRoom(const QString& text, const QString& drawn, int room, bool wraps,
                                                    const std::function<QFont(int line)>& lineFont) {
  const QChar ellipsis(0x2026);
  if (text.contains(ellipsis) || !drawn.contains(ellipsis)) return std::nullopt;
  // The characters of `text` at [from, from + n): a surrogate pair is one.
  auto charAt = [&](qsizetype at, bool backwards) {
    if (backwards && at > 0 && text[at].isLowSurrogate() && text[at - 1].isHighSurrogate()) return text.mid(at - 1, 2);
    if (!backwards && text[at].isHighSurrogate() && at + 1 < text.size()) return text.mid(at, 2);
    return text.mid(at, 1);
  };
  std::optional<UnusedNameRoom> worst;
  const QStringList lines = drawn.split(QLatin1Char('\n'));
  for (int i = 0; i < lines.size(); ++i) {
    const QFontMetrics fm(lineFont(i));
    QStringList pieces = wraps ? lines[i].split(QLatin1Char(' ')) : QStringList{lines[i]};
    for (const QString& piece : pieces) {
      if (!piece.contains(ellipsis)) continue;
      const QStringList parts = piece.split(ellipsis);
      // Where each part lies in the text: the first from the start, the last as late as it
      // can, each leaving at least one character out before the next.
      std::vector<qsizetype> at;
      qsizetype from = 0;
      bool found = true;
      for (int j = 0; j < parts.size() && found; ++j) {
        if (parts[j].isEmpty()) {
          found = false;
          break;
        }
        const qsizetype p = j + 1 == parts.size() ? text.lastIndexOf(parts[j]) : text.indexOf(parts[j], from);
        found = p >= from;
        at.push_back(p);
        from = p + parts[j].size() + 1;
      }
      if (!found) continue;
      const int width = fm.horizontalAdvance(piece);
      int next = std::numeric_limits<int>::max();
      qsizetype dot = -1;
      for (int j = 0; j + 1 < parts.size(); ++j) {
        dot = piece.indexOf(ellipsis, dot + 1);
        const qsizetype gapStart = at[j] + parts[j].size(), gapEnd = at[j + 1];
        const QString afterHead = charAt(gapStart, false), beforeTail = charAt(gapEnd - 1, true);
        QStringList grown;
        if (afterHead.size() >= gapEnd - gapStart) {
          grown << QString(piece).replace(dot, 1, afterHead);  // the last character left out
        } else {
          grown << QString(piece).insert(dot, afterHead) << QString(piece).insert(dot + 1, beforeTail);
        }
        for (const QString& g : grown) next = std::min(next, std::max(1, fm.horizontalAdvance(g) - width));
      }
      const UnusedNameRoom r{piece, room - width, next};
      if (!worst || r.unused - r.next > worst->unused - worst->next) worst = r;
    }
  }
  return worst;
}

// The lines of a wrapped label as it draws them, joined by " / ", where one holds a character
// broken off its word alone (the kit's label wraps such a text narrower where it can); empty
// where none does.
inline QString loneCharacterLines(const QWidget* w, const ShownText& t) {
  auto* l = qobject_cast<const QLabel*>(w);
  auto* kit = qobject_cast<const platform::Label*>(w);
  if (!l || !t.wraps || (kit && kit->numberOfLines() == 1) || l->textFormat() == Qt::RichText ||
      (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text())))
    return {};
  const int room = l->contentsRect().width();
  const int width = kit ? platform::wrapWidthWithoutLoneCharacter(t.text, t.font, room) : room;
  const QStringList lines = platform::wrappedLines(t.text, t.font, width);
  if (!platform::hasLoneCharacter(lines)) return {};
  QStringList shown;
  for (const QString& line : lines) shown << line.trimmed();
  return shown.join(QStringLiteral(" / "));
}

}  // namespace legibility

// Whether `drawn`, what a widget draws of the composed text `text` (its two lines joined by a
// line feed), keeps the words of the tables whole and both ends of the name, in the current
// language: the screens' cases for their composed titles.
inline ::testing::AssertionResult composedTextReads(const QString& text, const QString& drawn) {
  const auto segments = legibility::composedSegments(text, platform::currentLanguage());
  if (segments.empty())
    return ::testing::AssertionFailure() << "\"" << text.toStdString() << "\" is not composed of the tables' words";
  const std::string what = legibility::composedFault(segments, drawn);
  if (what.empty()) return ::testing::AssertionSuccess() << "drawn \"" << drawn.toStdString() << "\"";
  return ::testing::AssertionFailure() << "\"" << text.toStdString() << "\": " << what;
}

// The control (a button) whose words `w` shows: `w` itself or the view it lies in, below `screen`.
inline const QWidget* controlOf(const QWidget* w, const QWidget* screen) {
  for (const QWidget* v = w; v && v != screen; v = v->parentWidget())
    if (qobject_cast<const QAbstractButton*>(v)) return v;
  return nullptr;
}

// Runs the check over `screen` as drawn now; `name` names it in failures (the screenshot's name).
inline ::testing::AssertionResult legible(QWidget* screen, const QString& name) {
  using namespace legibility;
  const QImage img = screen->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const double dpr = img.devicePixelRatio();
  const std::string language = platform::currentLanguage();
  const auto& tx = texts();
  const auto current = tx.tables.find(language);
  const auto currentTexts = tx.values.find(language);
  std::vector<std::string> faults;
  auto fault = [&](const QWidget* w, const QString& text, const std::string& what) {
    faults.push_back(describe(w, text) + ": " + what);
  };
  struct Drawn {
    const QWidget* widget;
    QString text, drawn;
  };
  std::map<const QWidget*, std::vector<Drawn>> lists;  // list (scroll view or screen) -> its texts

  for (QWidget* w : screen->findChildren<QWidget*>()) {
    if (w->isWindow() || !w->isVisibleTo(screen) || !w->isVisible()) continue;
    const auto shown = shownText(w);
    if (!shown) {
      // Controls without a text: only whether they show whole.
      if (qobject_cast<platform::Switch*>(w) || qobject_cast<platform::Slider*>(w)) {
        const Clip c = clip(w, w->rect(), screen);
        if (c.cutBy && !c.shown.isEmpty())
          fault(w, {}, "cut by " + describe(c.cutBy, {}) + ": shows " + std::to_string(c.shown.width()) + " x " +
                           std::to_string(c.shown.height()) + " of " + std::to_string(w->width()) + " x " +
                           std::to_string(w->height()));
      }
      continue;
    }
    const ShownText& t = *shown;
    const QRect glyphs = t.rect;
    const QRect textBox = (glyphs & t.available).isEmpty() ? t.available : (glyphs & t.available);
    // What lies over the text is asked where the text shows: the middle of the part of its box
    // that its parents and the window leave in sight (a key cut by the foot of a page that
    // scrolls has its middle below the window, where no backdrop reaches).
    const QRect inSight = clip(w, textBox, screen).shown;
    const QPoint centre = inSight.isEmpty() ? textBox.center() : w->mapFrom(screen, inSight.center());
    if (const Cover cover = coverAt(w, centre, screen);
        cover.by && (!cover.sibling || inLayer(cover.by, cover.top))) {
      // A control's words under another control that is no layer laid over the screen (a talk
      // bar over a call's buttons in a low window): hidden from sight and from the finger.
      if (const QWidget* own = controlOf(w, screen);
          own && !inLayer(cover.by, cover.top) && qobject_cast<const QAbstractButton*>(cover.top) &&
          !cover.top->isAncestorOf(own) && !own->isAncestorOf(cover.top)) {
        fault(w, t.text, "covered by the control " + describe(cover.top, {}) + " drawn over its own");
        continue;
      }
      // Under a pop-up, a backdrop or another screen: the user does not read it now, unless it
      // reads through a box that holds text.
      // (Its own strength counts: a sheet faded out to nothing shows through nothing.)
      if (const ReadThrough r = readsThrough(w, centre, screen);
          r.box && r.through * drawnOpacity(w) > 0.05 && !platform::isFading(w)) {
        // Its ink as it shows through the boxes, against what shows around it.
        const double through = r.through * drawnOpacity(w);
        const QColor ink = QColor::fromRgbF(float((1 - through) * r.ground.redF() + through * t.color.redF()),
                                            float((1 - through) * r.ground.greenF() + through * t.color.greenF()),
                                            float((1 - through) * r.ground.blueF() + through * t.color.blueF()));
        // Around it, its own ground (the nearest view under it that has one) as it shows through.
        QColor under = Qt::white;
        for (const QWidget* p = w; p && p != screen->parentWidget(); p = p->parentWidget())
          if (groundAlpha(p) >= 0.5 && p->palette().color(p->backgroundRole()).isValid()) {
            under = groundColour(p);
            break;
          }
        const QColor around = QColor::fromRgbF(float((1 - through) * r.ground.redF() + through * under.redF()),
                                               float((1 - through) * r.ground.greenF() + through * under.greenF()),
                                               float((1 - through) * r.ground.blueF() + through * under.blueF()));
        const double ghost = contrast(ink, around);
        if (ghost >= 1.2) {
          std::ostringstream m;
          m.precision(3);
          m << "reads through " << describe(r.box, {}) << " drawn over it (" << int(std::lround(through * 100))
            << " % of it shows, at " << ghost << ":1)";
          fault(w, t.text, m.str());
        }
      }
      continue;
    }
    {
      // A neighbour drawn over part of its text (a picture, a badge): that part cannot be read.
      // One that covers all of it with a ground of its own (a list dropped down over it, a
      // panel, not a control) is laid over it: the user reads that instead.
      int samples = 0, under = 0;
      bool panel = true;
      const QWidget* neighbour = nullptr;
      for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 3; ++j) {
          const QPoint at(textBox.left() + (2 * i + 1) * textBox.width() / 24, textBox.top() + (2 * j + 1) * textBox.height() / 6);
          ++samples;
          const Cover n = coverAt(w, at, screen, true);
          if (!n.by || inLayer(n.by, n.top)) {
            panel = false;
            continue;
          }
          ++under;
          double ground = 0;  // the panel it lies in (a row of a list dropped down over it)
          for (const QWidget* v = n.by; v; v = v->parentWidget()) {
            ground = std::max(ground, groundAlpha(v));
            if (v == n.top) break;
          }
          if (ground < 0.9) panel = false;
          if (!neighbour) neighbour = n.top;
        }
      // (A control is no panel: a bar drawn over a button's words, as a talk bar over a call's
      // buttons in a low window, hides them from sight and from the finger.)
      if (neighbour && panel && under == samples && !qobject_cast<const QAbstractButton*>(neighbour)) continue;
      if (neighbour && under * 10 >= samples) {
        fault(w, t.text, "covered by " + describe(neighbour, {}) + " over " + std::to_string(100 * under / samples) +
                             " % of its text");
        continue;
      }
    }
    const Clip c = clip(w, t.fixedField ? (glyphs & t.available) : glyphs, screen);
    if (c.shown.isEmpty() && c.scrolled) continue;  // scrolled out of sight

    // (b) cut off
    if (!t.elides) {
      const QFontMetrics fm(t.font);
      const int slack = std::max(2, fm.height() / 5);
      const int overW = std::max(glyphs.right() - t.available.right(), t.available.left() - glyphs.left());
      const int overH = std::max(glyphs.bottom() - t.available.bottom(), t.available.top() - glyphs.top());
      if (overW > 1 && t.fixedField)
        fault(w, t.text, std::string("a field that cannot be edited or focused loses its ") +
                             (glyphs.left() < t.available.left() ? "start" : "end") + ": its text is " +
                             std::to_string(glyphs.width()) + " wide in " + std::to_string(t.available.width()) +
                             " and cannot be scrolled");
      else if (overW > 1)
        fault(w, t.text, "text is " + std::to_string(glyphs.width()) + " wide in " +
                             std::to_string(t.available.width()) + ": cut by " + std::to_string(overW) + " without an ellipsis");
      else if (overH > slack)
        fault(w, t.text, "text is " + std::to_string(glyphs.height()) + " high in " +
                             std::to_string(t.available.height()) + ": cut by " + std::to_string(overH));
    }
    if (const QString lines = legibility::loneCharacterLines(w, t); !lines.isEmpty())
      fault(w, t.text, "wraps a character alone onto a line: \"" + lines.toStdString() + "\"");
    if (c.cutBy && c.cutBy != w) {
      if (c.shown.isEmpty())
        fault(w, t.text, "lies wholly outside " + describe(c.cutBy, {}));
      else
        fault(w, t.text, "cut by " + describe(c.cutBy, {}) + ": shows " + std::to_string(c.shown.width()) + " x " +
                             std::to_string(c.shown.height()) + " of its text's " + std::to_string(glyphs.width()) +
                             " x " + std::to_string(glyphs.height()));
    }
    if (const std::string past = pastTheWindow(w, glyphs); !c.cutBy && !c.scrolled && !past.empty()) fault(w, t.text, past);
    const bool tableText = isTableText(t.text, language);
    if ((t.elides || (t.wraps && t.drawn != t.text)) && !t.text.isEmpty()) {
      const QString& drawn = t.drawn;
      if (drawn.isEmpty() || drawn == QString(QChar(0x2026))) {
        fault(w, t.text, "its text has " + std::to_string(t.room) + " points: nothing of it shows");
      } else if (const auto segments = composedSegments(t.text, language);
                 drawn != t.text && !segments.empty() && current != tx.tables.end()) {
        // A text composed of the table's words and a name.
        if (const std::string what = composedFault(segments, drawn); !what.empty()) fault(w, t.text, what);
      } else if (drawn != t.text && !(current == tx.tables.end() && isTableKey(t.text))) {
        // (A test's own table may leave a key of the shipped ones to show as it is.)
        if (tableText)
          fault(w, t.text, "a text of the string tables is cut to \"" + drawn.toStdString() + "\" (" +
                               std::to_string(t.room) + " points)");
        else if (t.mode != Qt::ElideMiddle)
          fault(w, t.text, "loses its end: drawn \"" + drawn.toStdString() + "\" (a name may lose only its middle)");
      }
      // A name shortened or shrunk while its label could grow into empty room beside it: the
      // label takes the room its row gives it (up to the next control that shows, or the row's
      // edge), and a name shrinks or loses its middle only where that room is too small for it.
      if (auto* kit = qobject_cast<const platform::Label*>(w); kit && !tableText) {
        const QChar ellipsis(0x2026);
        const bool shortened = drawn.count(ellipsis) > t.text.count(ellipsis);
        const QFont normal = kit->font();
        const int normalPx = normal.pixelSize() > 0 ? normal.pixelSize() : QFontInfo(normal).pixelSize();
        const int fittedPx = QFontInfo(t.font).pixelSize();
        const bool shrunk = fittedPx < normalPx;
        if (shortened || shrunk) {
          const LineRoom beside = lineRoom(w);
          const int free = beside.free;
          // What the name lacks to show whole at its row's size.
          const int lacks = QFontMetrics(normal).horizontalAdvance(t.text) - t.room;
          if (free > 0 && free >= std::min(lacks, kRoomWorthTaking)) {
            std::string how = shortened ? "shortened to \"" + QString(drawn).replace('\n', ' ').toStdString() + "\"" : "";
            if (shrunk)
              how += std::string(shortened ? " and " : "") + "shrunk to " + std::to_string(fittedPx) + " points (its row's size is " +
                     std::to_string(normalPx) + ")";
            fault(w, t.text, how + " in a label of " + std::to_string(w->width()) + " points while " + std::to_string(free) +
                                 " points beside it are free (" + std::to_string(beside.left) + " to its left, " +
                                 std::to_string(beside.right) + " to its right" +
                                 (beside.further ? ", " + std::to_string(beside.further) + " beyond its neighbours" : "") +
                                 "; it lacks " + std::to_string(std::max(lacks, 0)) +
                                 " to show whole)");
          }
        }
      }
      // A shortened name keeps as many of its characters as its room holds: room left unused
      // (in its label, and beside it beyond the gap a row keeps) of more than one more of its
      // characters would take is room it was denied.
      if (!tableText && drawn != t.text) {
        auto* kit = qobject_cast<const platform::Label*>(w);
        const auto unused = unusedNameRoom(t.text, drawn, t.room, t.wraps, [&](int line) {
          return kit ? kit->drawnLineFont(line) : t.font;
        });
        // (Beside it, where its text would run on: after it for a text set to the left.)
        const int beside = kit ? freeToward(w, kit->alignment()) : 0;
        if (unused && unused->unused + beside > unused->next)
          fault(w, t.text, "shortened to \"" + unused->piece.toStdString() + "\" leaving " +
                               std::to_string(unused->unused + beside) + " points of its room unused (" +
                               std::to_string(unused->unused) + " in its label of " + std::to_string(t.room) + ", " +
                               std::to_string(beside) + " beside it beyond a gap) while one more of its characters takes " +
                               std::to_string(unused->next));
      }
      // Kept for the comparison of a list's texts as drawn (below).
      const QWidget* list = screen;
      for (const QWidget* p = w->parentWidget(); p && p != screen; p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(p)) {
          list = p;
          break;
        }
      lists[list].push_back({w, t.text, drawn});
    }
    if (auto* b = qobject_cast<platform::Button*>(w)) {
      const QRectF content = b->contentRectForBounds(QRectF(b->rect()));
      const QRectF ir = b->imageRectForContentRect(content) & QRectF(b->rect());
      const QRectF tr = QRectF(glyphs) & QRectF(b->rect());
      const QRectF both = ir & tr;
      if (!both.isEmpty() && both.width() * both.height() > 0.25 * tr.width() * tr.height())
        fault(w, t.text, "its picture covers " + std::to_string(int(100 * both.width() * both.height() / (tr.width() * tr.height()))) +
                             "% of its title");
    }

    // (a) contrast and size
    const int px = QFontInfo(t.font).pixelSize();
    if (px < 9) fault(w, t.text, "text is " + std::to_string(px) + " points high (at least 9)");
    QRect box = c.shown & QRect(w->mapTo(screen, t.available.topLeft()), t.available.size());
    box = QRect(QPointF(box.topLeft() * dpr).toPoint(), QSizeF(box.size() * dpr).toSize()) & img.rect();
    double strength = 1;  // the share of the text's colour that reaches the screen
    if (!box.isEmpty() && t.color.alpha() == 255 && !inkShows(img, box, t.color)) {
      // No pixel of the text's colour in its box. Under a backdrop, a pop-up or a toast, or
      // fading in or out now, the user does not read it now; drawn at part of its strength
      // (its view's or a parent's alpha), it is read at that strength; else something that
      // is none of these lies over it.
      const QRect inWidget(w->mapFrom(screen, QPointF(box.topLeft()) / dpr).toPoint(), QSizeF(QSizeF(box.size()) / dpr).toSize());
      if (layerOver(w, inWidget, screen) || platform::isFading(w)) continue;
      // Scrolled nearly out of sight: what shows of its box may hold no stroke.
      if (c.scrolled && c.shown.height() < glyphs.height()) continue;
      strength = drawnOpacity(w);
      if (strength >= 0.97) {
        fault(w, t.text, "its colour " + t.color.name().toStdString() +
                             " shows nowhere in its box: a view that is no backdrop or pop-up lies over it");
        continue;
      }
    }
    if (!box.isEmpty() && t.color.alpha() > 0) {
      const QColor back = backgroundBehind(img, box, t.color);
      QColor fore = t.color;
      fore.setAlphaF(float(fore.alphaF() * strength));
      if (fore.alphaF() < 1) {
        const double a = fore.alphaF();
        fore = QColor::fromRgbF(float(a * fore.redF() + (1 - a) * back.redF()), float(a * fore.greenF() + (1 - a) * back.greenF()),
                                float(a * fore.blueF() + (1 - a) * back.blueF()));
      }
      const double ratio = contrast(fore, back);
      // A control that cannot be used now and says so by its grey: its title is one of the
      // system's own words (a value it shows is read as any other).
      const bool greyedAction = !w->isEnabled() && tableText;
      const double need = isLarge(t.font) || greyedAction ? 3.0 : 4.5;
      if (ratio < need) {
        std::ostringstream s;
        s.precision(3);
        s << "contrast " << ratio << " (at least " << need << "): text " << fore.name().toStdString() << " on "
          << back.name().toStdString();
        if (strength < 1) s << " (drawn at " << int(std::lround(strength * 100)) << " % of its strength, and nothing fades it)";
        fault(w, t.text, s.str());
      }
    }

    // (c) and (d) need a shipped table (a test's own table may show keys on purpose).
    if (current == tx.tables.end()) continue;

    // (c) Han text of the program in English
    if (language == "en") {
      QStringList programs;
      for (const QString& r : hanRuns(t.text))
        if (tx.programHan.contains(r)) programs << r;
      if (!programs.isEmpty()) fault(w, t.text, "Chinese in the English interface: " + programs.join(", ").toStdString());
    }

    // (d) a key shown in place of its text
    const std::string whole = t.text.trimmed().toStdString();
    const bool aText = currentTexts != tx.values.end() && currentTexts->second.count(whole);
    for (const auto& [lang, table] : tx.tables) {
      if (aText) break;
      auto k = table.find(whole);
      if (k == table.end() || k->second == whole) continue;
      {
        fault(w, t.text, "shows the key \"" + whole + "\" (" + lang + " text: \"" + k->second + "\")");
        break;
      }
    }
  }
  // Two different texts of one list that read the same as drawn.
  for (const auto& [list, shown] : lists) {
    std::set<std::pair<QString, QString>> told;
    for (size_t i = 0; i < shown.size(); ++i)
      for (size_t j = i + 1; j < shown.size(); ++j) {
        const Drawn &a = shown[i], &b = shown[j];
        if (a.text == b.text || a.drawn != b.drawn || (a.drawn == a.text && b.drawn == b.text)) continue;
        if (!told.insert({std::min(a.text, b.text), std::max(a.text, b.text)}).second) continue;
        fault(a.widget, a.text, "reads \"" + a.drawn.toStdString() + "\" as drawn, as does " + describe(b.widget, b.text));
      }
  }
  if (faults.empty()) return ::testing::AssertionSuccess();
  auto r = ::testing::AssertionFailure();
  r << "screen \"" << name.toStdString() << "\" (" << language << ") is not legible:";
  for (const auto& f : faults) r << "\n  " << f;
  return r;
}

// The check again with every button of `screen` held down (drawn in its pressed state, as
// under a finger; nothing is sent) and every row of its lists that a touch selects lit as a
// selected row: reports the faults that holding adds, so that a held title reads as well as
// its resting one and a selected row's text as every other. Buttons that cannot be pressed now
// (disabled, hidden, under another view) and rows that take no selection are left as they are.
inline ::testing::AssertionResult legibleWhileHeld(QWidget* screen, const QString& name) {
  std::vector<QPointer<QAbstractButton>> held;
  for (QAbstractButton* b : screen->findChildren<QAbstractButton*>()) {
    if (b->isWindow() || !b->isVisible() || !b->isEnabled() || b->isDown() || qobject_cast<platform::Switch*>(b) ||
        b->testAttribute(Qt::WA_TransparentForMouseEvents))
      continue;
    held.emplace_back(b);
  }
  std::vector<QPointer<platform::TableViewCell>> lit;
  for (platform::TableViewCell* c : screen->findChildren<platform::TableViewCell*>()) {
    if (!c->isVisible() || c->isHighlighted() || c->isSelected() ||
        c->selectionStyle() == platform::TableViewCell::SelectionNone || !c->tableView() ||
        !c->tableView()->allowsSelection() || !c->isEnabled())
      continue;
    lit.emplace_back(c);
  }
  if (held.empty() && lit.empty()) return ::testing::AssertionSuccess();
  auto lines = [](const ::testing::AssertionResult& r) {
    std::set<std::string> out;
    if (r) return out;
    std::istringstream in(r.message());
    std::string line;
    std::getline(in, line);  // the screen's name
    while (std::getline(in, line)) out.insert(line);
    return out;
  };
  const std::set<std::string> resting = lines(legible(screen, name));
  for (auto& b : held) b->setDown(true);
  for (auto& c : lit) c->setHighlighted(true, false);
  const std::set<std::string> pressed = lines(legible(screen, name + " (buttons held)"));
  for (auto& b : held)
    if (b) b->setDown(false);
  for (auto& c : lit)
    if (c) c->setHighlighted(false, false);
  std::vector<std::string> added;
  for (const std::string& l : pressed)
    if (!resting.count(l)) added.push_back(l);
  if (added.empty()) return ::testing::AssertionSuccess();
  auto r = ::testing::AssertionFailure();
  r << "screen \"" << name.toStdString() << "\" (" << platform::currentLanguage() << ") is not legible with its buttons held (and its rows lit as selected):";
  for (const auto& l : added) r << "\n" << l;
  return r;
}

}  // namespace lintel::testing
