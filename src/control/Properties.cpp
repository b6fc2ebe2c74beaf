// This file implements the property accessors.
#include "control/OPCItemBrowser.h"

// Moves values between the host and the control's fields, storing what it is given without a range
// check; the code that uses a field deals with odd values. Loading and saving the persisted
// properties also runs through these accessors, called by interface name.
std::u16string OPCItemBrowser::get_OPCServerProgID() const { return OPCServerProgID; }
void OPCItemBrowser::put_OPCServerProgID(std::u16string sNewValue) {
  OPCServerProgID = std::move(sNewValue);
}
std::u16string OPCItemBrowser::get_ComputerName() const { return ComputerName; }
void OPCItemBrowser::put_ComputerName(std::u16string sNewValue) {
  ComputerName = std::move(sNewValue);
}
int16_t OPCItemBrowser::get_Separator() const { return Separator; }
// A code outside 0 to 255 is stored here and raises failure 5 only when PathSeparatorChar needs
// the character.
void OPCItemBrowser::put_Separator(int16_t iNewValue) { Separator = iNewValue; }
platform::Variant OPCItemBrowser::get_Data() const { return Data; }
void OPCItemBrowser::put_Data(const platform::Variant& vNewValue) { Data = vNewValue; }
// Keeps no field of its own, and the Boolean result of SetDataStruct does not reach the caller.
void OPCItemBrowser::put_DataStruct(const platform::Variant& vNewValue) {
  SetDataStruct(vNewValue);
}
int32_t OPCItemBrowser::get_CompareField() const { return CompareField; }
// With a value such as 7, item tables are keyed by ID, but index lists come back Empty.
void OPCItemBrowser::put_CompareField(int32_t eNewValue) { CompareField = eNewValue; }
platform::Variant OPCItemBrowser::get_errors() const { return errors; }
void OPCItemBrowser::put_errors(const platform::Variant& vNewValue) { errors = vNewValue; }
platform::Variant OPCItemBrowser::get_ErrorTexts() const { return ErrorTexts; }
void OPCItemBrowser::put_ErrorTexts(const platform::Variant& vNewValue) { ErrorTexts = vNewValue; }
VARIANT_BOOL OPCItemBrowser::get_ShowSystemItems() const { return ShowSystemItems; }
void OPCItemBrowser::put_ShowSystemItems(VARIANT_BOOL bNewValue) { ShowSystemItems = bNewValue; }
std::u16string OPCItemBrowser::get_SystemItemInitString() const { return SystemItemInitString; }
void OPCItemBrowser::put_SystemItemInitString(std::u16string sNewValue) {
  SystemItemInitString = std::move(sNewValue);
}
VARIANT_BOOL OPCItemBrowser::get_ReplaceItemName() const { return ReplaceItemName; }
void OPCItemBrowser::put_ReplaceItemName(VARIANT_BOOL bNewValue) { ReplaceItemName = bNewValue; }
int32_t OPCItemBrowser::get_Language() const { return Language; }
// Does not switch the texts; ReadProperties does that after its last put. A stored 1036 stays 1036
// while the texts fall back to 1031.
void OPCItemBrowser::put_Language(int32_t eNewValue) { Language = eNewValue; }
VARIANT_BOOL OPCItemBrowser::get_Sorted() const { return Sorted; }
void OPCItemBrowser::put_Sorted(VARIANT_BOOL bNewValue) { Sorted = bNewValue; }
VARIANT_BOOL OPCItemBrowser::get_TypeAccessNumeric() const { return TypeAccessNumeric; }
// Any nonzero value counts as true when MakeDataSelected next builds its table.
void OPCItemBrowser::put_TypeAccessNumeric(VARIANT_BOOL bNewValue) {
  TypeAccessNumeric = bNewValue;
}
