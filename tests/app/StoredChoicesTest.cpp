// The check boxes whose choice the settings file keeps (pictures keep their
// shape; the one-pass merge): each starts with its default without a
// stored choice, a click stores it, the next window reads it back, and it
// is locked with the other output settings during a merge.
#include "StartupFixture.h"

namespace velmora {
namespace {

struct StoredChoiceRow {
  const char *Name;
  TCheckBoxState TForm1::*Box;
  void (TForm1::*Click)(bool);
  const char *Section;
  const char *Key;
  bool Default;
};

const StoredChoiceRow kRows[] = {
    {"KeepAspect", &TForm1::chkKeepAspect, &TForm1::chkKeepAspectClick, "Picture", "KeepAspect",
     true},
    {"OnePass", &TForm1::chkOnePass, &TForm1::chkOnePassClick, "Merge", "OnePass", false},
};

class StoredChoices : public test::StartupFixture,
                      public ::testing::WithParamInterface<StoredChoiceRow> {
 protected:
  TCheckBoxState &Box() { return (*form).*GetParam().Box; }
  void Click(bool checked) { ((*form).*GetParam().Click)(checked); }
  std::string Stored() { return Settings().ReadString(GetParam().Section, GetParam().Key, "?"); }
};

TEST_P(StoredChoices, StartsAtItsDefaultAndTheNextWindowReadsTheStoredChoice) {
  const bool initial = GetParam().Default;
  Create();
  EXPECT_EQ(Box().Checked, initial);
  EXPECT_TRUE(Box().Visible);
  Click(!initial);
  EXPECT_EQ(Stored(), initial ? "0" : "1");
  Create();
  EXPECT_EQ(Box().Checked, !initial);
  Click(initial);
  Create();
  EXPECT_EQ(Box().Checked, initial);
}

TEST_P(StoredChoices, IsLockedWithTheOutputSettingsAndIgnoresClicksThen) {
  const bool initial = GetParam().Default;
  Create();
  form->Button32Click();
  EXPECT_FALSE(Box().Enabled);
  Click(!initial);
  EXPECT_EQ(Box().Checked, initial);
  EXPECT_EQ(Stored(), "?");
  form->Button33Click();
  EXPECT_TRUE(Box().Enabled);
}

INSTANTIATE_TEST_SUITE_P(Boxes, StoredChoices, ::testing::ValuesIn(kRows),
                         [](const auto &info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace velmora
