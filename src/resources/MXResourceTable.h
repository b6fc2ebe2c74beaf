// The table of the control's texts.
#pragma once

namespace MXResourceTable {

// Adds the seven texts through MXResource::AddText; present entries stay as they are.
void FillTextTable();

}  // namespace MXResourceTable
