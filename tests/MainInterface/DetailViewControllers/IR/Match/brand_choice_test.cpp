// The brand and model choice: the brand order by display language, the model list of the
// chosen brand, which taps open the matching screen, confirmations and an empty library list.
#include "match_fixture.h"
#include "platform/strings.h"
#include "support/screen_checks.h"

#include <tuple>

using namespace match_test;
using lintel::testing::screenshot;
using lintel::testing::tap;

namespace {

QString headerText(lintel::platform::TableView* table, int section) {
  QWidget* h = table ? table->headerViewForSection(section) : nullptr;
  auto* label = h ? h->findChild<QLabel*>("headerLabel") : nullptr;
  return label ? label->text() : QString();
}

std::vector<std::string> rows(const lintel::platform::Array& list, const char* key) {
  std::vector<std::string> out;
  for (const auto& v : list) out.push_back(v[key].toString());
  return out;
}

}  // namespace

TEST_F(MatchTest, BrandsShowInTheDisplayLanguageSortedAndWithoutNamelessOnes) {
  pf::Value noChinese(pf::Dictionary{{"en", pf::Value("NoChinese")}, {"data", pf::Value(pf::Array{pf::Value(1), pf::Value(0)})}});
  writeList("SMLTelevision", pf::Value(pf::Array{brand("Beta", "贝塔", {1, 2}), brand("Alpha", "阿尔法", {2, 0, 1}),
                                                 noChinese, brand("apex", "Apex", {1, 0})}));
  auto* brands = openBrands(kIRDeviceTelevision);
  EXPECT_EQ(brands->title(), "电视品牌");
  EXPECT_EQ(rows(brands->theTrademarkArray(), "ch"), (std::vector<std::string>{"Apex", "阿尔法", "贝塔"}));
  EXPECT_EQ(headerText(brands->theTrademarkTabelView(), 0), "品牌列表[3]");
  auto* cell = brands->theTrademarkTabelView()->cellForRowAtIndexPath({0, 1});
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->textLabel()->text(), "阿尔法");
  // Row 0 is chosen at first: "Apex" has no models.
  EXPECT_EQ(brands->theTrademarkRow(), 0);
  EXPECT_EQ(headerText(brands->theTypeTableView(), 1), "型号列表[0]");
  // The tables share the width below the bars.
  EXPECT_EQ(brands->theTrademarkTabelView()->geometry(), QRect(0, 0, 160, 504));
  EXPECT_EQ(brands->theTypeTableView()->geometry(), QRect(161, 0, 159, 504));
  screenshot(window.get(), "brand_screen");

  // Under an English first language the English names, sorted without regard to case.
  nav->popViewControllerAnimated(false);
  settle();
  lintel::platform::setLanguage("en");
  auto* english = new IRMatchTrademarkViewController(kIRDeviceTelevision, devices->iRSceneInfo(), theTransponder);
  push(english);
  EXPECT_EQ(rows(english->theTrademarkArray(), "en"), (std::vector<std::string>{"Alpha", "apex", "Beta", "NoChinese"}));
  EXPECT_EQ(english->title(), "Television brands");
  lintel::platform::setLanguage("zh-Hans");
}

TEST_F(MatchTest, ABrandWithoutModelsStillOpensItsCandidatesThroughAutoMatch) {
  writeList("SMLTelevision", pf::Value(pf::Array{brand("Alpha", "阿尔法", {2, 0, 1}), brand("Omega", "欧米伽", {1, 1})}));
  auto* brands = openBrands(kIRDeviceTelevision);
  EXPECT_EQ(headerText(brands->theTypeTableView(), 1), "型号列表[2]");
  tapRow(brands->theTrademarkTabelView(), 1);
  EXPECT_EQ(brands->theTrademarkRow(), 1);
  EXPECT_EQ(top<IRMatchTrademarkViewController>(), brands);  // a brand tap only fills the models
  EXPECT_TRUE(brands->theTypeArray().empty());
  EXPECT_EQ(headerText(brands->theTypeTableView(), 1), "型号列表[0]");
  tap(brands->autoMatchBtn());
  settle();
  ASSERT_NE(brands->confirmAlert(), nullptr);
  EXPECT_EQ(brands->confirmAlert()->title(), "按这个品牌逐组匹配吗?");
  pressAlertButton(brands->confirmAlert(), 1);
  auto* tv = top<IRMatchTelViewController>();
  ASSERT_NE(tv, nullptr);
  EXPECT_EQ(tv->title(), "欧米伽电视 1/1");
  EXPECT_EQ(tv->currentBasicCMDIndex(), 1u);
}

TEST_F(MatchTest, FanProjectorAndSetTopBoxOpenAtATapTheOthersFillTheirModels) {
  struct Case {
    std::int64_t type;
    bool opens;
    const char* title;
  } cases[] = {{kIRDeviceFan, true, "风扇品牌"},           {kIRDeviceProjector, true, "投影仪品牌"},
               {kIRDeviceSetTopBox, true, "机顶盒品牌"},    {kIRDeviceAirCondition, false, "空调品牌"},
               {kIRDeviceDvd, false, "影碟机品牌"},         {kIRDeviceIPSetTopBox, false, "网络机顶盒品牌"},
               {kIRDeviceTelevision, false, "电视品牌"}};
  devices = new IRDeviceViewController(theTransponder);
  show(devices);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    auto* brands = new IRMatchTrademarkViewController(c.type, devices->iRSceneInfo(), theTransponder);
    push(brands);
    EXPECT_EQ(brands->title(), c.title);
    EXPECT_EQ(brands->theTypeTableView() != nullptr, !c.opens);
    ASSERT_FALSE(brands->theTrademarkArray().empty());
    tapRow(brands->theTrademarkTabelView(), int(brands->theTrademarkArray().size()) - 1);
    auto* screen = top<IRMatchRemoteViewController>();
    if (c.opens) {
      ASSERT_NE(screen, nullptr);
      EXPECT_EQ(screen->member().deviceType, c.type);
      EXPECT_TRUE(screen->isBrandPath());
      EXPECT_EQ(screen->toCreateIRDev()->IRDevType(), c.type);
      nav->popViewControllerAnimated(false);
      settle();
    } else {
      EXPECT_EQ(screen, nullptr);
      EXPECT_EQ(brands->theTrademarkRow(), int(brands->theTrademarkArray().size()) - 1);
    }
    nav->popViewControllerAnimated(false);
    settle();
  }
}

TEST_F(MatchTest, CancellingAConfirmationOpensNothingAndKeepsTheChoice) {
  auto* brands = openBrands(kIRDeviceTelevision);
  tapRow(brands->theTrademarkTabelView(), 1);
  tap(brands->autoMatchBtn());
  settle();
  pressAlertButton(brands->confirmAlert(), 0);
  tapRow(brands->theTypeTableView(), 0, 1);
  pressAlertButton(brands->confirmAlert(), 0);
  EXPECT_EQ(top<IRMatchTrademarkViewController>(), brands);
  EXPECT_EQ(brands->theTrademarkRow(), 1);
  EXPECT_EQ(brands->theTypeRow(), 0);
}

TEST_F(MatchTest, AnEmptyBrandListShowsEmptyTablesAndOpensNothing) {
  writeList("SMLTelevision", pf::Value(pf::Array{}));
  writeList("SMLFan", pf::Value(pf::Array{}));
  for (std::int64_t type : {kIRDeviceTelevision, kIRDeviceFan}) {
    SCOPED_TRACE(type);
    auto* brands = openBrands(type);
    EXPECT_EQ(brands->theTrademarkTabelView()->numberOfRowsInSection(0), 0);
    EXPECT_FALSE(brands->theTrademarkRow());
    EXPECT_EQ(headerText(brands->theTrademarkTabelView(), 0), "品牌列表[0]");
    if (type == kIRDeviceTelevision) {
      EXPECT_EQ(brands->theTypeTableView()->numberOfRowsInSection(1), 0);
      // "autoMatch" has no brand to match: drawn disabled, a press asks nothing, opens nothing.
      ASSERT_NE(brands->autoMatchBtn(), nullptr);
      EXPECT_FALSE(brands->autoMatchBtn()->isEnabled());
      lintel::testing::windowClick(brands->autoMatchBtn());
      settle();
      EXPECT_EQ(brands->confirmAlert(), nullptr);
      EXPECT_EQ(top<IRMatchTrademarkViewController>(), brands);
    }
  }
}

// "Match by brand" at each window size, in both languages, with brands to match and without:
// enabled it is drawn as the other buttons' titles are; disabled it is greyed and yet legible on
// its face.
TEST_F(MatchTest, MatchByBrandReadsEnabledAndDisabledAtEverySize) {
  struct LanguageBack {
    std::string was = pf::currentLanguage();
    ~LanguageBack() { pf::setLanguage(was); }
  } back;
  for (const bool withBrands : {true, false}) {
    writeList("SMLTelevision", withBrands ? pf::Value(pf::Array{brand("Alpha", "阿尔法", {2, 0, 1})}) : pf::Value(pf::Array{}));
    for (const char* language : {"en", "zh-Hans"}) {
      pf::setLanguage(language);
      for (const QSize size : {QSize(320, 568), QSize(375, 667), QSize(568, 280), QSize(375, 900), QSize(1280, 400)}) {
        const QString name = QStringLiteral("match_by_brand_%1_%2_%3x%4")
                                 .arg(withBrands ? "enabled" : "disabled", QString::fromLatin1(language))
                                 .arg(size.width())
                                 .arg(size.height());
        SCOPED_TRACE(name.toStdString());
        window->resize(size);
        settle();
        auto* brands = openBrands(kIRDeviceTelevision);
        pf::Button* match = brands->autoMatchBtn();
        ASSERT_NE(match, nullptr);
        EXPECT_EQ(match->isEnabled(), withBrands);
        const QColor title = match->titleColor(match->isEnabled() ? pf::StateNormal : pf::StateDisabled);
        EXPECT_EQ(title == QColor(Qt::black), withBrands) << title.name().toStdString();
        EXPECT_TRUE(lintel::testing::legible(window.get(), name));
      }
    }
  }
}

// Each header spans its column at every width, wide and maximised too: its band's picture is
// drawn over the whole header, and the "Match by brand" button fills its header (no band of the
// header's colour beside or above it).
TEST_F(MatchTest, HeadersSpanTheirColumns) {
  for (const QSize size : {QSize(375, 667), QSize(900, 500), QSize(1280, 1024)}) {
    SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
    window->resize(size);
    auto* brands = openBrands(kIRDeviceTelevision);
    settle();
    // The picture paints the window: each view notes what it drew.
    screenshot(window.get(), QStringLiteral("brand_headers_%1x%2").arg(size.width()).arg(size.height()));
    const struct {
      lintel::platform::TableView* table;
      int section;
    } headers[] = {{brands->theTrademarkTabelView(), 0}, {brands->theTypeTableView(), 0}, {brands->theTypeTableView(), 1}};
    for (const auto& h : headers) {
      QWidget* header = h.table->headerViewForSection(h.section);
      ASSERT_NE(header, nullptr);
      EXPECT_EQ(header->width(), h.table->viewport()->width());
      const auto pictures = lintel::platform::drawnPictures(header);
      ASSERT_EQ(pictures.size(), 1u);
      EXPECT_EQ(pictures[0].rect.toAlignedRect(), header->rect());
    }
    auto* match = brands->theTypeTableView()->headerViewForSection(0)->findChild<lintel::platform::Button*>("autoMatchBtn");
    ASSERT_NE(match, nullptr);
    EXPECT_EQ(match->geometry(), match->parentWidget()->rect());
    const auto back = lintel::platform::drawnPictures(match);
    ASSERT_FALSE(back.empty());
    EXPECT_EQ(back[0].rect.toAlignedRect(), match->rect());
    nav->popViewControllerAnimated(false);
    settle();
  }
}

// Names of one list that differ only at their end read differently as drawn, in both halves of
// the screen, at 320 and 375 points wide and in both languages: a name that does not fit shrinks,
// then loses its middle, and keeps both ends.
TEST_F(MatchTest, NamesThatDifferOnlyAtTheirEndReadDifferentlyAsDrawn) {
  const auto longBrand = [](const char* end) { return std::string("Sample Feather Deluxe Series ") + end; };
  const auto longChinese = [](const char* end) { return std::string("样例羽毛豪华系列品牌") + end; };
  for (const auto& [brandList, modelList, prefix] :
       {std::tuple{"SMLDVD", "DVD", "SAMPLE-DVD-1"}, std::tuple{"SMLAirCondition", "AirCondition", "SAMPLE-AC-1"}}) {
    const std::string m[] = {std::string(prefix) + "00", std::string(prefix) + "10",
                             std::string(prefix) + "00-EXTENDED-EDITION-A", std::string(prefix) + "00-EXTENDED-EDITION-B"};
    writeList(brandList, pf::Value(pf::Array{brand(longBrand("A").c_str(), longChinese("甲").c_str(), {0}),
                                             brand(longBrand("B").c_str(), longChinese("乙").c_str(), {0})}));
    writeList(modelList, pf::Value(pf::Array{models(longBrand("A").c_str(), longChinese("甲").c_str(),
                                                    {{m[0].c_str(), 0}, {m[1].c_str(), 0}, {m[2].c_str(), 0}, {m[3].c_str(), 0}})}));
  }
  struct LanguageBack {
    ~LanguageBack() { lintel::platform::setLanguage("zh-Hans"); }
  } languageBack;
  // The drawn texts of a table's rows: all different, each keeping the name's first and last
  // characters.
  auto expectApart = [](lintel::platform::TableView* table, int section, int rows) {
    QStringList names, drawn;
    for (int row = 0; row < rows; ++row) {
      auto* cell = table->cellForRowAtIndexPath({section, row});
      ASSERT_NE(cell, nullptr) << row;
      names << cell->textLabel()->text();
      drawn << cell->textLabel()->drawnText();
    }
    EXPECT_TRUE(lintel::testing::namesKeepTheirEndsAndReadApart(names, drawn));
  };
  for (const char* language : {"zh-Hans", "en"}) {
    for (const QSize size : {QSize(320, 568), QSize(375, 667)}) {
      for (const std::int64_t type : {kIRDeviceDvd, kIRDeviceAirCondition}) {
        SCOPED_TRACE(testing::Message() << language << " " << size.width() << " type " << type);
        lintel::platform::setLanguage(language);
        window->resize(size);
        auto* brands = openBrands(type);
        expectApart(brands->theTrademarkTabelView(), 0, 2);
        expectApart(brands->theTypeTableView(), 1, 4);
        if (type == kIRDeviceDvd)
          screenshot(window.get(), QStringLiteral("model_names_%1_%2").arg(language).arg(size.width()));
      }
    }
  }
}
