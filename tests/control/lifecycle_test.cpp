// Tests of the lifecycle events, the persisted properties, the text language and the accessors.
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ControlFixture.h"
#include "TestAccess.h"
#include "control/Dispatch.h"
#include "platform/Convert.h"
#include "platform/PropertyBag.h"

namespace {

using platform::Variant;

// The position of a key ties it to the same position in kDefaults, kZeroValues and kCustom, and
// the bag test expects the keys to be written in this sequence. A new key needs an entry at the
// same place in all three tables.
const char16_t* const kKeys[] = {u"OPCServerProgID",  u"ComputerName",    u"Separator",
                                 u"CompareField",     u"ShowSystemItems", u"SystemItemInitString",
                                 u"ReplaceItemName",  u"Language",        u"Sorted",
                                 u"TypeAccessNumeric"};

// The ten persisted properties, as the dispatch layer reads them, in the order of kKeys.
std::vector<Variant> PersistedValues(OPCItemBrowser& control) {
  std::vector<Variant> out;
  for (const char16_t* key : kKeys) {
    out.push_back(dispatch::Invoke(control, key, dispatch::DispatchKind::Get));
  }
  return out;
}

// ASSERT_EQ leaves only this helper, so after a size mismatch the calling test is marked as failed
// but goes on. The check keeps the index below valid for both vectors.
void ExpectValues(const std::vector<Variant>& actual, const std::vector<Variant>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    EXPECT_TRUE(platform::Identical(actual[i], expected[i]))
        << platform::ToUtf8(kKeys[i]) << ": " << platform::ToUtf8(platform::ToText(actual[i]));
  }
}

const std::vector<Variant> kDefaults = {
    Variant(u""),         Variant(u""),        Variant::Int16(255),  Variant::Int32(1),
    Variant::Bool(false), Variant(u""),        Variant::Bool(false), Variant::Int32(1031),
    Variant::Bool(false), Variant::Bool(false)};

// Differs from kDefaults in three places: Separator is 0 instead of 255, CompareField 0 instead of
// 1 and Language 0 instead of 1031. Only these three tell an untouched control from an initialised
// one.
const std::vector<Variant> kZeroValues = {
    Variant(u""),         Variant(u""),        Variant::Int16(0),    Variant::Int32(0),
    Variant::Bool(false), Variant(u""),        Variant::Bool(false), Variant::Int32(0),
    Variant::Bool(false), Variant::Bool(false)};

// Values that differ from every default.
const std::vector<Variant> kCustom = {
    Variant(u"Test.Plant.1"), Variant(u"host"),   Variant::Int16(46),  Variant::Int32(0),
    Variant::Bool(true),      Variant(u"_sys"),   Variant::Bool(true), Variant::Int32(1033),
    Variant::Bool(true),      Variant::Bool(true)};

// The chosen text language outlives a control and is shared by the tests that run on this thread,
// so the fixture resets it on both sides of each test.
class LifecycleTest : public ControlFixture {
 protected:
  void SetUp() override {
    // Comes before the base SetUp, so that whatever is created there already finds the reset
    // language.
    ResetTextLanguage();
    ControlFixture::SetUp();
  }
  void TearDown() override { ResetTextLanguage(); }

  // A control as the host creates it before loading its settings.
  std::unique_ptr<OPCItemBrowser> NewControl() {
    auto control =
        std::make_unique<OPCItemBrowser>(site, automation::SimulationServerFactory(catalog, log));
    control->SetExtent(4800, 3600);
    control->Initialize();
    // Neither InitProperties nor ReadProperties has run at this point. Each test calls the one it
    // is about, and until then the properties hold kZeroValues.
    return control;
  }

  static void SetValues(OPCItemBrowser& control, const std::vector<Variant>& values) {
    // The loop runs over values but also indexes kKeys, so values must not be longer than kKeys.
    for (size_t i = 0; i < values.size(); ++i) {
      // The braces form a view of one argument, a pointer to the value and the count 1, so no
      // argument vector is built.
      dispatch::Invoke(control, kKeys[i], dispatch::DispatchKind::Put, {&values[i], 1});
    }
  }
};

// Runs f on a thread of its own, whose text module starts fresh.
void OnFreshThread(const std::function<void()>& f) { std::thread(f).join(); }

TEST_F(LifecycleTest, ANewObjectHoldsZeroValuesUntilItsPropertiesAreInitialised) {
  auto control = NewControl();
  ExpectValues(PersistedValues(*control), kZeroValues);
  control->InitProperties();
  ExpectValues(PersistedValues(*control), kDefaults);
  // Initialising the properties does not count as assigning DataStruct. The mask becomes 15 only
  // once a list, even an empty one, has been put.
  EXPECT_EQ(OPCItemBrowserTestAccess::QueryMask(*control), 0);
}

TEST_F(LifecycleTest, WritePropertiesWritesTheTenKeysInOrderWithTheirTypes) {
  platform::MemoryPropertyBag bag;
  ctl->WriteProperties(bag);
  // Each value still equals its default here, yet all ten keys are expected in the bag. Comparing
  // the whole key list also catches an extra, missing or reordered key.
  EXPECT_EQ(bag.keys(), std::vector<std::u16string>(std::begin(kKeys), std::end(kKeys)));
  std::vector<Variant> written;
  for (const char16_t* key : kKeys) written.push_back(*bag.find(key));
  ExpectValues(written, kDefaults);
}

TEST_F(LifecycleTest, AnEmptyBagGivesTheDefaultsAndGermanTexts) {
  // Starting from English means that the German text at the end can only come from ReadProperties.
  // A fresh text module already answers in German, so without this step the last check could pass
  // with no language chosen at all.
  MXResource::lTextLCID() = eLEnglish;
  MXResource::SelectLanguage();
  platform::MemoryPropertyBag bag;
  auto control = NewControl();
  control->ReadProperties(bag);
  ExpectValues(PersistedValues(*control), kDefaults);
  EXPECT_EQ(MXResource::GetText(11), u"Items werden gelesen...");
}

TEST_F(LifecycleTest, SettingsSurviveAMemoryBag) {
  // A key lost on the way would come back as its default, and each value in kCustom differs from
  // its default, so the loss would show.
  SetValues(*ctl, kCustom);
  platform::MemoryPropertyBag bag;
  ctl->WriteProperties(bag);
  auto other = NewControl();
  other->ReadProperties(bag);
  ExpectValues(PersistedValues(*other), kCustom);
}

TEST_F(LifecycleTest, SettingsSurviveAFileBag) {
  // The process id in the name keeps test programs that run at the same time from sharing the
  // file.
  const auto path = std::filesystem::path(::testing::TempDir()) /
                    ("oib_lifecycle_" + std::to_string(getpid()) + ".properties");
  SetValues(*ctl, kCustom);
  platform::FilePropertyBag out(path);
  ctl->WriteProperties(out);
  out.save();
  // A second bag on the same path, so that the values have to come from the file and not from what
  // the first bag still holds in memory.
  platform::FilePropertyBag in(path);
  in.load();
  // The file is already loaded, and removing it before the comparison leaves nothing behind when
  // the comparison fails.
  std::filesystem::remove(path);
  auto other = NewControl();
  other->ReadProperties(in);
  ExpectValues(PersistedValues(*other), kCustom);
}

TEST_F(LifecycleTest, LanguageChoosesTheTextsWhenTheSettingsAreRead) {
  struct Case {
    int32_t language;
    std::u16string text11;
  };
  // Of these values only 1033 selects the English text. 1031, 1036 and 0 all end at the German
  // one, while the property itself keeps the number that was read.
  const Case cases[] = {{1033, u"Items are reading..."},
                        {1036, u"Items werden gelesen..."},
                        {1031, u"Items werden gelesen..."},
                        {0, u"Items werden gelesen..."}};
  for (const Case& c : cases) {
    MXResource::lTextLCID() = eLEnglish;  // the last instance before read English settings
    MXResource::SelectLanguage();
    platform::MemoryPropertyBag bag;
    bag.write(u"Language", Variant::Int32(c.language), Variant::Int32(eLGerman));
    auto control = NewControl();
    control->ReadProperties(bag);
    EXPECT_EQ(control->get_Language(), c.language);  // 1036 stays 1036
    EXPECT_EQ(MXResource::GetText(11), c.text11) << c.language;
    // This text is the same German sentence in all four cases, so selecting English changes text
    // 11 but not text 101.
    EXPECT_EQ(MXResource::GetText(101), u"Geben Sie bitte das OPCServer-ProgId an.");
  }
}

TEST_F(LifecycleTest, InstancesOnAThreadShareTheLanguageOfTheLastOneRead) {
  std::vector<std::u16string> texts;
  // The texts are collected on the thread, where the language state lives, and compared after the
  // join, so the vector is not used by two threads at once.
  OnFreshThread([&] {
    platform::RecordingHostSite threadSite;
    auto make = [&](int32_t language) {
      auto control =
          std::make_unique<OPCItemBrowser>(threadSite, automation::MissingComponentFactory());
      control->Initialize();
      platform::MemoryPropertyBag bag;
      bag.write(u"Language", Variant::Int32(language), Variant::Int32(eLGerman));
      control->ReadProperties(bag);
      return control;
    };
    auto fresh =
        std::make_unique<OPCItemBrowser>(threadSite, automation::MissingComponentFactory());
    fresh->Initialize();
    fresh->InitProperties();
    texts.push_back(MXResource::GetText(11));  // no instance has read settings yet
    // The instance is kept alive beyond the next reading, because the test is about what a later
    // instance does to the texts of an earlier one.
    auto english = make(1033);
    texts.push_back(MXResource::GetText(11));
    auto german = make(1031);
    texts.push_back(MXResource::GetText(12));  // for the English instance too
    english->put_Language(eLEnglish);          // takes effect only at the next reading
    texts.push_back(MXResource::GetText(12));
  });
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"Items werden gelesen...", u"Items are reading...",
                                                u"Items werden selektiert...",
                                                u"Items werden selektiert..."}));
}

TEST_F(LifecycleTest, ABadValueStopsReadingAndLeavesTheRestAtZero) {
  struct Case {
    Variant separator;
    int32_t number;
  };
  // The text is no number, 40000 lies above the 16-bit maximum of 32767, and Null has no numeric
  // value, so each case fails with an error number of its own.
  const Case cases[] = {{Variant(u"abc"), platform::err::kTypeMismatch},
                        {Variant::Int32(40000), platform::err::kOverflow},
                        {Variant::Null(), platform::err::kInvalidUseOfNull}};
  for (const Case& c : cases) {
    MXResource::lTextLCID() = eLEnglish;
    MXResource::SelectLanguage();
    platform::MemoryPropertyBag bag;
    bag.write(u"OPCServerProgID", Variant(u"Test.Plant.1"), Variant(u""));
    bag.write(u"Separator", c.separator, Variant::Int16(255));
    // A valid Language is in the bag on purpose: it must not be reached once the Separator has
    // failed.
    bag.write(u"Language", Variant::Int32(eLGerman), Variant::Int32(eLGerman));
    auto control = NewControl();
    try {
      control->ReadProperties(bag);
      ADD_FAILURE() << "no failure for " << c.number;
    } catch (const platform::ComError& e) {
      EXPECT_EQ(e.number(), c.number);
    }
    std::vector<Variant> expected = kZeroValues;
    // The ProgID is read before the Separator and therefore stays. Language is still 0 although
    // the bag holds a value for it.
    expected[0] = Variant(u"Test.Plant.1");
    ExpectValues(PersistedValues(*control), expected);
    EXPECT_EQ(MXResource::GetText(11), u"Items are reading...");  // the language is not chosen
  }
}

TEST_F(LifecycleTest, BagValuesAreConvertedToThePropertysType) {
  struct Case {
    const char16_t* key;
    Variant stored;
    Variant expected;
  };
  // Text reaches a Boolean in two ways, as the words True and False or as a number. For numbers,
  // non-zero means true, as with 5 and "-1".
  const Case cases[] = {
      {u"Separator", Variant(u"59"), Variant::Int16(59)},
      {u"Separator", Variant::Double(46.5), Variant::Int16(46)},  // half to even
      {u"CompareField", Variant(u"0"), Variant::Int32(0)},
      {u"Language", Variant::Int16(1033), Variant::Int32(1033)},
      {u"OPCServerProgID", Variant::Int32(7), Variant(u"7")},
      {u"ShowSystemItems", Variant(u"True"), Variant::Bool(true)},
      {u"ShowSystemItems", Variant::Int32(5), Variant::Bool(true)},
      {u"Sorted", Variant(u"False"), Variant::Bool(false)},
      {u"TypeAccessNumeric", Variant(u"-1"), Variant::Bool(true)},
  };
  for (const Case& c : cases) {
    platform::MemoryPropertyBag bag;
    // Only one key is stored per case, so the remaining properties take their defaults and cannot
    // make the reading fail.
    bag.write(c.key, c.stored, Variant());
    auto control = NewControl();
    control->ReadProperties(bag);
    const Variant actual = dispatch::Invoke(*control, c.key, dispatch::DispatchKind::Get);
    EXPECT_TRUE(platform::Identical(actual, c.expected)) << platform::ToUtf8(c.key);
  }
  // A true Boolean is the COM Boolean -1, not 1.
  platform::MemoryPropertyBag bag;
  bag.write(u"ReplaceItemName", Variant::Int32(1), Variant());
  ctl->ReadProperties(bag);
  EXPECT_EQ(ctl->get_ReplaceItemName(), VARIANT_TRUE);
}

TEST_F(LifecycleTest, HostArraysAreCopiedInBothDirections) {
  using Getter = Variant (OPCItemBrowser::*)() const;
  using Setter = void (OPCItemBrowser::*)(const Variant&);
  const std::pair<Getter, Setter> properties[] = {
      {&OPCItemBrowser::get_Data, &OPCItemBrowser::put_Data},
      {&OPCItemBrowser::get_errors, &OPCItemBrowser::put_errors},
      {&OPCItemBrowser::get_ErrorTexts, &OPCItemBrowser::put_ErrorTexts}};
  for (const auto& [get, put] : properties) {
    Variant host(platform::SafeArray(platform::VarType::Variant, {{0, 6}, {0, 2}}));
    host.asArray().set(0, 0, Variant(u"Item1"));
    (*ctl.*put)(host);
    // Shows through if put kept a reference to the host's array instead of a copy.
    host.asArray().set(0, 0, Variant(u"changed by the host"));
    Variant read = (*ctl.*get)();
    // Shows through if get handed out the control's own array. The final read gives Item1 only
    // when both directions copy.
    read.asArray().set(0, 0, Variant(u"changed by a reader"));
    EXPECT_EQ((*ctl.*get)().asArray().at(0, 0).asText(), u"Item1");
  }
}

TEST_F(LifecycleTest, DestructionWithoutTerminateMakesNoDisconnect) {
  auto server = automation::SimulationServerFactory(catalog, log)();
  AddServer(u"Test.Plant.1", R"({"leaves": [{"name": "A"}]})");
  server->connect(u"Test.Plant.1", std::nullopt);
  // Observes the server without keeping it alive. The next line moves the test's only owning
  // pointer into the control, which is why the browser is then created through lock().
  std::weak_ptr<automation::OPCServer> watch = server;
  OPCItemBrowserTestAccess::Server(*ctl) = std::move(server);
  OPCItemBrowserTestAccess::Browser(*ctl) = watch.lock()->createBrowser();
  // Drops the entries of the set-up, such as the connect, so that anything logged afterwards comes
  // from the destruction.
  log->clear();
  ctl.reset();
  // The server must be gone with the control, which also shows that the browser does not keep it
  // alive.
  EXPECT_TRUE(watch.expired());
  EXPECT_TRUE(log->entries().empty());
}

TEST_F(LifecycleTest, ResizeLaysTheControlOutAgain) {
  ctl->SetExtent(6000, 5000);
  ctl->Resize();
  EXPECT_EQ(ctl->tvw().width(), 6000);
  EXPECT_EQ(ctl->tvw().height(), 5000);
  // 4850 is the new height of 5000 less 150, so the progress bar moves with the bottom edge.
  EXPECT_EQ(ctl->pgs().top(), 4850);
}

}  // namespace
