// The script host: drives the control line by line through the dispatch layer, as a scripting
// host would, and prints what happens.
//
// One command a line; blank lines and lines beginning with "#" are skipped. Verbs ignore case.
// LITERAL is a value in the typed literal form of platform/VariantLiteral.h; PATH is a node's
// path as the texts of the nodes from the top level down, each a text literal.
//
//   new                      a new control: Initialize, InitProperties
//   load [FILE]              a new control: Initialize, ReadProperties from the script's bag
//                            (see bag) or from the settings file FILE (a text literal)
//   save [FILE]              WriteProperties into the script's bag and print it, or into FILE
//   bag KEY = LITERAL        put a value into the script's bag
//   set NAME = LITERAL       assign a property
//   get NAME                 read a property: prints "NAME = LITERAL"
//   call NAME [LITERAL...]   call a method: prints "NAME -> LITERAL"
//   data FILE                set Data from a host item table file (.csv or .json)
//   changes FILE             read the change sets as the terminal browser does at its end and
//                            write them to FILE (.csv or .json)
//   answer yes|no...         the answers to the next Yes/No boxes (then Yes, the default)
//   click box|picture|label PATH   press and release the left button on that part of the node
//   click at X Y             ... at a point of the tree, in twips
//   select PATH              highlight the node
//   key KEY [PATH]           press a key (on the node, highlighted first): space, enter, up,
//                            down, left, right, home, end, pageup, pagedown, backspace, add,
//                            subtract, multiply, or a text literal whose characters are typed
//   resize WIDTH HEIGHT      the control's new size in twips, then Resize
//   tree                     one line a node in tree order: depth, image key, text literal
//   screen COLS ROWS         the terminal browser's screen, each line after "|"
//   clock                    the virtual time slept so far: "clock <ms>"
//   echo LITERAL             prints the value's text
//
// Printed as it happens: every message box, 'box TITLE PROMPT OK|YesNo -> OK|Yes|No' (title and
// prompt as text literals), and every Change event, "change". A failure of the control or of a
// file prints "error <number> <description literal>" and the script goes on.
#pragma once

#include <istream>
#include <ostream>
#include <string>

#include "automation/OPCServer.h"

namespace opcbrowse {

// Runs the script read from in (named source in messages). A malformed line, or one that cannot
// be carried out (no control yet, no such node), stops the script with "<source>:<line>: <what>"
// on err. Returns 0 when the script ran to its end, else 1.
int RunScript(std::istream& in, const std::string& source, std::ostream& out, std::ostream& err,
              automation::ServerFactory servers);

}  // namespace opcbrowse
