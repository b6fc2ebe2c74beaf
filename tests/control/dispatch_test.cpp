// Tests of the late-bound access to the control's interface.
#include "control/Dispatch.h"

#include <optional>
#include <string>
#include <vector>

#include "ControlFixture.h"

namespace {

using dispatch::DispatchKind;
using platform::Variant;

// The tests call the control by member name through Invoke, as a late-bound host would, and
// compare the outcome with the typed methods of the same control. The table in Interface() is the
// expected description of all members; it is checked against the dispatcher's own list and then
// drives one call of each kind per member. The remaining tests cover name matching, argument
// counts and the conversion of arguments, where a failed call must leave the property as it was.
class DispatchTest : public ControlFixture {
 protected:
  Variant Get(std::u16string_view name) { return dispatch::Invoke(*ctl, name, DispatchKind::Get); }
  void Put(std::u16string_view name, const Variant& value) {
    // A put carries exactly one argument, passed here as a list of length one that points at the
    // caller's value.
    dispatch::Invoke(*ctl, name, DispatchKind::Put, {&value, 1});
  }
  // The failure number of an invocation, or 0 when it succeeds.
  int32_t FailureOf(std::u16string_view name, DispatchKind kind, std::vector<Variant> args = {}) {
    // Only a ComError is turned into a number. Any other exception leaves the helper and fails the
    // test, so it can't be mistaken for an automation failure.
    try {
      dispatch::Invoke(*ctl, name, kind, args);
      return 0;
    } catch (const platform::ComError& e) {
      return e.number();
    }
  }
};

// The interface in slot order: name, access, type, and for a writable property a value to store
// with the value read back (nullopt: the same).
struct Member {
  const char16_t* name;
  // The access is a set of bits, so one member can carry both kGet and kPut.
  uint8_t access;
  const char16_t* type;
  // Every member with kPut needs a value here, because the test of all members dereferences it
  // without a check. Members that can't be written hold nullopt.
  std::optional<Variant> stored;
};

const std::vector<Member>& Interface() {
  using namespace dispatch;
  // The table is built once, on first use, and lives until the program ends, which keeps the
  // returned reference valid. Its order counts, because the entries are compared with the
  // dispatcher's list by position.
  static const std::vector<Member> kMembers = {
      {u"OPCServerProgID", kGet | kPut, u"String", Variant(u"Test.Plant.1")},
      {u"ComputerName", kGet | kPut, u"String", Variant(u"host")},
      {u"Separator", kGet | kPut, u"Integer", Variant::Int16(46)},
      {u"Data", kGet | kPut, u"Variant", Variant::Int32(0)},
      {u"DataStruct", kPut, u"Variant", Variant()},
      {u"CompareField", kGet | kPut, u"enmCompare", Variant::Int32(0)},
      {u"errors", kGet | kPut, u"Variant", Variant(u"e")},
      {u"ErrorTexts", kGet | kPut, u"Variant", Variant(u"t")},
      {u"ShowSystemItems", kGet | kPut, u"Boolean", Variant::Bool(true)},
      {u"SystemItemInitString", kGet | kPut, u"String", Variant(u"_")},
      {u"ReplaceItemName", kGet | kPut, u"Boolean", Variant::Bool(true)},
      {u"Language", kGet | kPut, u"enmLanguage", Variant::Int32(1033)},
      {u"Sorted", kGet | kPut, u"Boolean", Variant::Bool(true)},
      {u"TypeAccessNumeric", kGet | kPut, u"Boolean", Variant::Bool(true)},
      {u"DataSelected", kGet, u"Variant", std::nullopt},
      {u"DataNoSelected", kGet, u"Variant", std::nullopt},
      {u"DataToAdd", kGet, u"Variant", std::nullopt},
      {u"DataToRemove", kGet, u"Variant", std::nullopt},
      {u"Browse", kMethod, u"enmBrowseSuccess", std::nullopt},
      {u"Terminate", kMethod, u"Boolean", std::nullopt},
      {u"Information", kPut, u"String", Variant(u"Reading")},
      {u"MaxCount", kPut, u"Long", Variant::Int32(7)},
      {u"ValueChanged", kMethod, u"", std::nullopt},
      {u"DataToChange", kGet, u"Variant", std::nullopt},
      {u"DataToAddIndex", kGet, u"Variant", std::nullopt},
      {u"DataToChangeIndex", kGet, u"Variant", std::nullopt},
      {u"DataToRemoveIndex", kGet, u"Variant", std::nullopt},
  };
  return kMembers;
}

TEST_F(DispatchTest, ListsTheInterfaceInSlotOrder) {
  const auto members = dispatch::Members();
  // The assertion ends the test when the lengths differ, so the loop can use one index for both
  // lists.
  ASSERT_EQ(members.size(), Interface().size());
  for (size_t i = 0; i < members.size(); ++i) {
    EXPECT_EQ(members[i].name, Interface()[i].name) << i;
    EXPECT_EQ(members[i].access, Interface()[i].access) << platform::ToUtf8(members[i].name);
    EXPECT_EQ(members[i].type, Interface()[i].type) << platform::ToUtf8(members[i].name);
  }
}

TEST_F(DispatchTest, ReachesEveryMemberAsItsKindAllows) {
  for (const Member& m : Interface()) {
    SCOPED_TRACE(platform::ToUtf8(m.name));
    // A new control for each member keeps the effects of one call, such as a stored value or a
    // Browse, out of the next.
    ctl = MakeControl();
    // Methods count as readable, since a host may call one without arguments through either kind.
    const bool readable = m.access & (dispatch::kGet | dispatch::kMethod);
    if (m.access & dispatch::kPut) {
      EXPECT_EQ(FailureOf(m.name, DispatchKind::Put, {*m.stored}), 0);
      if (readable) {
        EXPECT_TRUE(platform::Identical(Get(m.name), *m.stored));
      }
    } else {
      // A put on a member without kPut, such as DataSelected or Browse, is reported as wrong
      // arguments and not as an unknown name.
      EXPECT_EQ(FailureOf(m.name, DispatchKind::Put, {Variant()}), dispatch::kWrongArguments);
    }
    if (readable) {
      // Get and Method are interchangeable for readable members: Separator can be called like a
      // method, and Terminate can be read like a property.
      EXPECT_EQ(FailureOf(m.name, DispatchKind::Get), 0);
      EXPECT_EQ(FailureOf(m.name, DispatchKind::Method), 0);
    } else {
      // Write-only members such as Information and MaxCount exist by name, yet refuse both ways of
      // reading.
      EXPECT_EQ(FailureOf(m.name, DispatchKind::Get), dispatch::kWrongArguments);
      EXPECT_EQ(FailureOf(m.name, DispatchKind::Method), dispatch::kWrongArguments);
    }
  }
}

TEST_F(DispatchTest, MethodsAndWriteOnlyPropertiesReachTheControl) {
  // No ProgID is set, so Browse only shows its request for one and still returns eSuccess.
  EXPECT_TRUE(platform::Identical(dispatch::Invoke(*ctl, u"browse", DispatchKind::Method),
                                  Variant::Int32(eSuccess)));
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Info|Geben Sie bitte das OPCServer-ProgId an.|OK"});
  EXPECT_TRUE(platform::Identical(Get(u"TERMINATE"), Variant::Bool(true)));
  Put(u"information", Variant(u"Reading"));
  EXPECT_EQ(ctl->lblInfo().caption(), u"Reading");
  // The text "2" is converted to a Long on the way in. The maximum has to be above 1 so that the
  // single ValueChanged below leaves the bar at 1 without filling it.
  Put(u"maxcount", Variant(u"2"));
  EXPECT_EQ(ctl->pgs().max(), 2);
  // A method without a result hands back an empty Variant.
  EXPECT_TRUE(dispatch::Invoke(*ctl, u"ValueChanged", DispatchKind::Method).isEmpty());
  EXPECT_EQ(ctl->pgs().value(), 1);
}

TEST_F(DispatchTest, NamesCompareWithoutRegardToCase) {
  Put(u"opcserverprogid", Variant(u"A"));
  EXPECT_EQ(ctl->get_OPCServerProgID(), u"A");
  EXPECT_EQ(Get(u"OpcServerProgId").asText(), u"A");
  ASSERT_NE(dispatch::FindMember(u"ERRORS"), nullptr);
  // The entry found carries the declared spelling, whatever case was asked for.
  EXPECT_EQ(dispatch::FindMember(u"ERRORS")->name, u"errors");
  EXPECT_EQ(dispatch::FindMember(u"Change"), nullptr);  // the event is no member
}

TEST_F(DispatchTest, UnknownNamesAreAClearFailure) {
  // Case is ignored but blanks are not: "browse" is found, while "Browse " with its trailing blank
  // is unknown, and so is the empty name.
  for (const char16_t* name : {u"Frobnicate", u"", u"Initialize", u"ReadProperties", u"Browse "}) {
    try {
      dispatch::Invoke(*ctl, name, DispatchKind::Get);
      // This line is reached only when Invoke did not throw, and turns that silence into a
      // failure.
      ADD_FAILURE() << platform::ToUtf8(name);
    } catch (const platform::ComError& e) {
      EXPECT_EQ(e.number(), platform::err::kUnknownMember);
      EXPECT_EQ(e.description(), u"Object doesn't support this property or method");
    }
  }
}

TEST_F(DispatchTest, WrongArgumentCountsFail) {
  struct Case {
    const char16_t* name;
    DispatchKind kind;
    size_t args;
  };
  // Reading and calling take no argument and a put takes one, so every count here is off by one or
  // two.
  const Case cases[] = {{u"Separator", DispatchKind::Get, 1},
                        {u"Separator", DispatchKind::Put, 0},
                        {u"Separator", DispatchKind::Put, 2},
                        {u"Browse", DispatchKind::Method, 1},
                        {u"ValueChanged", DispatchKind::Get, 2}};
  for (const Case& c : cases) {
    try {
      // The arguments are valid Integers, so their number is the only thing that can be refused.
      dispatch::Invoke(*ctl, c.name, c.kind, std::vector<Variant>(c.args, Variant::Int16(1)));
      ADD_FAILURE() << platform::ToUtf8(c.name) << " " << c.args;
    } catch (const platform::ComError& e) {
      EXPECT_EQ(e.number(), 450);
      EXPECT_EQ(e.description(), u"Wrong number of arguments or invalid property assignment");
    }
  }
  // 255 is the separator's initial value. Had one of the refused puts got through, it would read
  // 1.
  EXPECT_EQ(ctl->get_Separator(), 255);
}

TEST_F(DispatchTest, ArgumentsAreConvertedByTheAutomationRules) {
  struct Case {
    const char16_t* name;
    Variant argument;
    int32_t failure;              // 0: converted
    // It is nullopt for MaxCount, which can't be read back.
    std::optional<Variant> read;  // the value read back
  };
  // 40000 is above 32767, the largest Integer, and overflows. 0.5 becomes 0, where rounding half
  // up would give 1. Null is refused for a String but stored as it is in Data, whose type is
  // Variant. After a refused value the read shows the initial one, such as 255 for the separator.
  const Case cases[] = {
      {u"Separator", Variant(u"59"), 0, Variant::Int16(59)},
      {u"Separator", Variant(u"abc"), platform::err::kTypeMismatch, Variant::Int16(255)},
      {u"Separator", Variant::Int32(40000), platform::err::kOverflow, Variant::Int16(255)},
      {u"ShowSystemItems", Variant::Int32(1), 0, Variant::Bool(true)},
      {u"ShowSystemItems", Variant(u"True"), 0, Variant::Bool(true)},
      {u"Sorted", Variant(u"yes"), platform::err::kTypeMismatch, Variant::Bool(false)},
      {u"Language", Variant(u"1033"), 0, Variant::Int32(1033)},
      {u"CompareField", Variant::Double(0.5), 0, Variant::Int32(0)},
      {u"OPCServerProgID", Variant::Int32(42), 0, Variant(u"42")},
      {u"OPCServerProgID", Variant::Null(), platform::err::kInvalidUseOfNull, Variant(u"")},
      {u"MaxCount", Variant(u"x"), platform::err::kTypeMismatch, std::nullopt},
      {u"Data", Variant::Null(), 0, Variant::Null()},
  };
  for (const Case& c : cases) {
    // The reference points into the array, so the pointer difference is the index of the case. It
    // tells apart the cases that share a name.
    SCOPED_TRACE(platform::ToUtf8(c.name) + " case " + std::to_string(&c - cases));
    ctl = MakeControl();
    EXPECT_EQ(FailureOf(c.name, DispatchKind::Put, {c.argument}), c.failure);
    if (c.read) {
      EXPECT_TRUE(platform::Identical(Get(c.name), *c.read));
    }
  }
  Put(u"ShowSystemItems", Variant::Int32(1));
  // The 1 is stored as VARIANT_TRUE, which is -1, and not as the number that was passed.
  EXPECT_EQ(ctl->get_ShowSystemItems(), VARIANT_TRUE);
}

}  // namespace
