// A label kept on one line of its rectangle: the largest size from its preferred one
// that the renderer measures as fitting, refitted whenever the text changes. Headless,
// the null renderer's estimate (0.6 of the size a character) is the measure.
#include <gtest/gtest.h>

#include <string>

#include "game/salon/text_fit.h"
#include "platform/log/log.h"
#include "platform/runtime/engine.h"
#include "platform/ui/ui.h"

namespace {

constexpr float kDt = 0.02f;

class TextFitTest : public ::testing::Test {
 protected:
  TextFitTest() {
    eng::Node& n = engine.world().CreateNode("Hint");
    n.AddComponent<eng::RectTransform>().size = {1000, 120};
    label = &n.AddComponent<eng::Text>();
    fit = &n.AddComponent<TextFit>();
    fit->label = label;
    fit->preferredSize = 46;
    fit->smallestSize = 30;
    fit->margin = 20;
  }
  // The null renderer's width of the text at this size.
  static float Width(const std::string& text, int size) { return 0.6f * static_cast<float>(size * text.size()); }

  eng::log::Capture cap;
  eng::Engine engine;
  eng::Text* label = nullptr;
  TextFit* fit = nullptr;
};

struct FitCase {
  const char* name;
  size_t characters;
  int size;
};
class TextFitSizeTest : public TextFitTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(TextFitSizeTest, TakesTheLargestSizeThatFitsTheWidthLessItsMargins) {
  const FitCase c = GetParam();
  label->text = std::string(c.characters, 'x');
  engine.Frame(kDt);
  EXPECT_EQ(label->fontSize, c.size);
  EXPECT_EQ(label->text, std::string(c.characters, 'x')) << "the text itself is never changed";
  if (c.size > fit->smallestSize) {
    EXPECT_LE(Width(label->text, label->fontSize), 960);
  }
  if (c.size < fit->preferredSize && c.size > fit->smallestSize) {
    EXPECT_GT(Width(label->text, label->fontSize + 2), 960) << "two sizes larger would not fit";
  }
}
// 960 px of room: 46 px fits 34 characters, 44 px 36, 38 px 42, 32 px 50; past 53 the
// smallest.
INSTANTIATE_TEST_SUITE_P(Lengths, TextFitSizeTest,
                         ::testing::Values(FitCase{"Short", 20, 46}, FitCase{"JustFits", 34, 46},
                                           FitCase{"OneStepDown", 35, 44}, FitCase{"Long", 41, 38},
                                           FitCase{"Longer", 49, 32}, FitCase{"TooLongKeepsTheSmallest", 80, 30}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(TextFitTest, RefitsEachTimeTheTextChanges) {
  label->text = std::string(49, 'x');
  engine.Frame(kDt);
  EXPECT_EQ(label->fontSize, 32);
  label->text = "Short";
  engine.Frame(kDt);
  EXPECT_EQ(label->fontSize, 46);
  label->text = std::string(49, 'y');
  engine.Frame(kDt);
  EXPECT_EQ(label->fontSize, 32);
}

TEST_F(TextFitTest, AMissingLabelIsReportedNamingTheNode) {
  fit->label.reset();
  engine.Frame(kDt);
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, "TextFit on /Hint")) << "reported";
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, "label"));
}

}  // namespace
