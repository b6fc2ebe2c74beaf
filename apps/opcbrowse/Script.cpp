// This file implements the script host.
#include "opcbrowse/Script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "control/Dispatch.h"
#include "control/OPCItemBrowser.h"
#include "host/Csv.h"
#include "host/HostTexts.h"
#include "host/ItemFiles.h"
#include "host/TreeInput.h"
#include "opcbrowse/Screen.h"
#include "platform/AsciiCase.h"
#include "platform/ComError.h"
#include "platform/Convert.h"
#include "platform/PropertyBag.h"
#include "platform/RecordingHostSite.h"
#include "platform/Utf.h"
#include "platform/VariantLiteral.h"

namespace opcbrowse {

using platform::ComError;
using platform::FromUtf8;
using platform::ToUtf8;
using platform::Variant;

namespace {

// A line that cannot be carried out; it stops the script.
struct ScriptStop {
  // Holds the bare message; RunScript puts the source name and line number in front when it
  // catches this.
  std::string what;
};

// Not a ComError, so it passes through ScriptHost::failing and ends the script even when thrown
// inside an action there. Being noreturn, it lets callers go on without a dead return.
[[noreturn]] void Stop(const std::string& what) { throw ScriptStop{what}; }

std::string Literal(const Variant& v) { return ToUtf8(platform::FormatLiteral(v)); }
std::string Literal(const std::u16string& text) { return Literal(Variant(text)); }

// Reads the parts of one line.
class Line {
 public:
  explicit Line(std::u16string text) : text_(std::move(text)) {}

  // Moves past blanks, so pos_ stands on the next part when this returns false.
  bool atEnd() {
    skipBlanks();
    return pos_ >= text_.size();
  }
  // A word of letters, digits and '_'; empty when none stands here.
  std::u16string word() {
    skipBlanks();
    size_t start = pos_;
    while (pos_ < text_.size() && (IsWordChar(text_[pos_]))) ++pos_;
    return text_.substr(start, pos_ - start);
  }
  std::u16string name(const char* what) {
    std::u16string w = word();
    if (w.empty()) Stop(std::string("expected ") + what);
    return w;
  }
  // A run of characters up to a blank or '='.
  std::u16string key() {
    // Stops before the '=' and leaves it unread, so that bag can ask for it with expect
    // afterwards.
    skipBlanks();
    size_t start = pos_;
    while (pos_ < text_.size() && !IsBlank(text_[pos_]) && text_[pos_] != u'=') ++pos_;
    if (pos_ == start) Stop("expected a key");
    return text_.substr(start, pos_ - start);
  }
  void expect(char16_t c) {
    skipBlanks();
    // Columns count from 1 in UTF-16 units, after the blanks. For "set Foo 1" the name ends at
    // position 7, the blank is skipped to 8, and the message names column 9.
    if (pos_ >= text_.size() || text_[pos_] != c) {
      Stop("expected \"" + ToUtf8(std::u16string(1, c)) + "\" at column " +
           std::to_string(pos_ + 1));
    }
    ++pos_;
  }
  Variant literal() {
    try {
      // Blanks are not skipped here, so pos_ may stand on one, as it does after the command word
      // in data or echo. The loops in path and call rely on each successful parse moving pos_ on.
      return platform::ParseLiteralAt(text_, pos_);
    } catch (const ComError& e) {
      // A malformed literal is a mistake in the script, not a failure of the control, so it is
      // turned into a stop.
      Stop(ToUtf8(e.description()));
    }
  }
  // Judges by one character: a letter, digit or '_' begins a name, anything else a literal. A
  // literal beginning with a digit therefore counts as a name here, which suits key, the caller,
  // as it takes text literals only.
  bool atLiteral() {
    skipBlanks();
    return pos_ < text_.size() && !IsWordChar(text_[pos_]);
  }
  std::u16string text(const char* what) {
    Variant v = literal();
    if (!v.isText()) Stop(std::string(what) + " must be a text literal");
    return v.asText();
  }
  // Takes everything up to the end of the line, so a path has to be a command's last part and its
  // callers need no end(). The result has at least one element, which ScriptHost::find builds on.
  std::vector<std::u16string> path() {
    std::vector<std::u16string> out;
    while (!atEnd()) out.push_back(text("a node path element"));
    if (out.empty()) Stop("expected a node path (the node texts as text literals)");
    return out;
  }
  double number(const char* what) {
    // Checked first so that a missing number is reported by what it should be, not by the
    // "expected a key" of key().
    if (atEnd()) Stop(std::string("expected ") + what);
    std::string token = ToUtf8(key());
    double value = 0;
    auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    // The whole token has to be used up: "12px" converts to 12 but leaves the end at 'p' and is
    // refused. from_chars also accepts "inf" and "nan", which isfinite turns away, and reports a
    // value too large for a double through ec.
    if (ec != std::errc() || end != token.data() + token.size() || !std::isfinite(value)) {
      Stop(std::string("expected ") + what + ", not \"" + token + "\"");
    }
    return value;
  }
  // Commands call this before they act, so a line with something left over stops the script
  // without having had an effect.
  void end() {
    if (!atEnd()) Stop("unexpected text at column " + std::to_string(pos_ + 1));
  }

 private:
  static bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }
  static bool IsWordChar(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'_';
  }
  void skipBlanks() {
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
  }
  std::u16string text_;
  size_t pos_ = 0;
};

// The recording site, printing every message box and Change event as it happens. Yes/No boxes
// take the script's answers, then the default Yes; a script that has stopped answering a wait
// that goes on is stopped rather than left to loop for ever.
class ScriptSite : public platform::RecordingHostSite {
 public:
  // Yes/No boxes in a row that the script leaves to the default before it is stopped.
  static constexpr int kMaxDefaultAnswers = 100;

  explicit ScriptSite(std::ostream& out) : out_(out) {
    onChange([this] { out_ << "change\n" << std::flush; });
  }
  // scripted_ mirrors the answers waiting in the base class. Queueing a Yes/No answer past this
  // method would make countAnswer take a scripted answer for a default one.
  void queueScripted(platform::MsgResult answer) {
    queueAnswer(answer);
    ++scripted_;
  }
  platform::MsgResult messageBox(const std::u16string& prompt, platform::MsgButtons buttons,
                                 const std::u16string& title) override {
    // Counted before the base class answers, so the box that goes over the limit stops the script
    // without being answered or printed. OK boxes neither count nor break a run of defaults.
    if (buttons == platform::MsgButtons::YesNo) countAnswer();
    platform::MsgResult answer = RecordingHostSite::messageBox(prompt, buttons, title);
    out_ << "box " << Literal(title) << " " << Literal(prompt) << " "
         << (buttons == platform::MsgButtons::OK ? "OK" : "YesNo") << " -> "
         << (answer == platform::MsgResult::OK    ? "OK"
             : answer == platform::MsgResult::Yes ? "Yes"
                                                  : "No")
         << "\n"
         << std::flush;
    return answer;
  }

 private:
  void countAnswer() {
    // A scripted answer starts the run of defaults afresh. With none queued, boxes 1 to 100 in a
    // row get the default and the 101st stops the script.
    if (scripted_ > 0) {
      --scripted_;
      defaulted_ = 0;
    } else if (++defaulted_ > kMaxDefaultAnswers) {
      Stop(std::to_string(kMaxDefaultAnswers) +
           " Yes/No boxes in a row were answered Yes by default; answer them with \"answer\"");
    }
  }

  std::ostream& out_;
  // Answers queued by the script and not yet used up.
  int scripted_ = 0;
  // Yes/No boxes left to the default since the last scripted answer.
  int defaulted_ = 0;
};

// A key of a script: one without character, one of the tree's own, or characters to type.
struct ScriptKey {
  // A named key sets one of the three members. A key given as a literal sets only typed, which may
  // hold several characters.
  std::optional<host::HostKey> host;
  std::optional<widgets::Key> tree;
  std::u16string typed;
};

// Compares exactly with lower-case names, so the caller lowers the name first.
std::optional<ScriptKey> NamedKey(std::u16string_view name) {
  static const std::vector<std::pair<std::u16string_view, ScriptKey>> kKeys = {
      {u"space", {std::nullopt, std::nullopt, u" "}},
      {u"enter", {host::HostKey::Enter, std::nullopt, {}}},
      {u"up", {host::HostKey::Up, std::nullopt, {}}},
      {u"down", {host::HostKey::Down, std::nullopt, {}}},
      {u"left", {host::HostKey::Left, std::nullopt, {}}},
      {u"right", {host::HostKey::Right, std::nullopt, {}}},
      {u"home", {host::HostKey::Home, std::nullopt, {}}},
      {u"end", {host::HostKey::End, std::nullopt, {}}},
      {u"pageup", {host::HostKey::PageUp, std::nullopt, {}}},
      {u"pagedown", {host::HostKey::PageDown, std::nullopt, {}}},
      {u"backspace", {host::HostKey::Backspace, std::nullopt, {}}},
      {u"add", {std::nullopt, widgets::Key::Add, {}}},
      {u"subtract", {std::nullopt, widgets::Key::Subtract, {}}},
      {u"multiply", {std::nullopt, widgets::Key::Multiply, {}}},
  };
  for (const auto& [n, k] : kKeys) {
    if (n == name) return k;
  }
  return std::nullopt;
}

// Carries out one command line at a time against a single current control. A command reads its
// line first, where a mistake stops the script, and then acts within failing, where a ComError is
// printed as an "error" line and the script continues.
class ScriptHost {
 public:
  ScriptHost(std::ostream& out, automation::ServerFactory servers)
      : out_(out), site_(out), servers_(std::move(servers)) {}

  void run(Line& line) {
    using Verb = void (ScriptHost::*)(Line&);
    static const std::vector<std::pair<std::u16string_view, Verb>> kVerbs = {
        {u"new", &ScriptHost::newControl},    {u"load", &ScriptHost::loadSettings},
        {u"save", &ScriptHost::saveSettings}, {u"bag", &ScriptHost::bag},
        {u"set", &ScriptHost::set},           {u"get", &ScriptHost::get},
        {u"call", &ScriptHost::call},         {u"data", &ScriptHost::data},
        {u"changes", &ScriptHost::changes},   {u"answer", &ScriptHost::answer},
        {u"click", &ScriptHost::click},       {u"select", &ScriptHost::select},
        {u"key", &ScriptHost::key},           {u"resize", &ScriptHost::resize},
        {u"tree", &ScriptHost::tree},         {u"screen", &ScriptHost::screen},
        {u"clock", &ScriptHost::clock},       {u"echo", &ScriptHost::echo},
    };
    // The table holds lower-case names, so commands may be written in any case.
    std::u16string verb = platform::AsciiLowered(line.name("a command"));
    auto found = std::find_if(kVerbs.begin(), kVerbs.end(),
                              [&](const auto& entry) { return entry.first == verb; });
    if (found == kVerbs.end()) Stop("unknown command \"" + ToUtf8(verb) + "\"");
    (this->*found->second)(line);
    // Output of a finished command is out before the next one starts, even if that one never
    // returns.
    out_ << std::flush;
  }

 private:
  void newControl(Line& line) {
    line.end();
    create(nullptr);
  }

  void bag(Line& line) {
    // The key is kept as written; unlike command words it is not lowered.
    std::u16string key = line.key();
    line.expect(u'=');
    Variant value = line.literal();
    line.end();
    failing([&] { bag_.write(key, value, Variant()); });
  }

  void set(Line& line) {
    std::u16string name = line.name("a property name");
    line.expect(u'=');
    Variant value = line.literal();
    line.end();
    // The value goes in as a span of one argument. control() runs inside failing here, but its
    // stop for a missing control still ends the script.
    failing([&] { dispatch::Invoke(control(), name, dispatch::DispatchKind::Put, {&value, 1}); });
  }

  void get(Line& line) {
    std::u16string name = line.name("a property name");
    line.end();
    failing([&] {
      Variant v = dispatch::Invoke(control(), name, dispatch::DispatchKind::Get);
      out_ << ToUtf8(Spelled(name)) << " = " << Literal(v) << "\n";
    });
  }

  void call(Line& line) {
    std::u16string name = line.name("a method name");
    // All arguments are read before the call, so a bad literal later in the line keeps the method
    // from running. No arguments at all is fine.
    std::vector<Variant> args;
    while (!line.atEnd()) args.push_back(line.literal());
    failing([&] {
      Variant v = dispatch::Invoke(control(), name, dispatch::DispatchKind::Method, args);
      out_ << ToUtf8(Spelled(name)) << " -> " << Literal(v) << "\n";
    });
  }

  void data(Line& line) {
    std::filesystem::path file = ToUtf8(line.text("the item table file"));
    line.end();
    OPCItemBrowser& c = control();
    failing([&] { c.put_Data(host::ReadItemTable(file)); });
  }

  void changes(Line& line) {
    std::filesystem::path file = ToUtf8(line.text("the change-set file"));
    line.end();
    // Asked for ahead of the action, so without a control the script stops before the file is
    // touched.
    OPCItemBrowser& c = control();
    failing([&] { host::WriteChangeSets(host::ReadChangeSets(c), file); });
  }

  void select(Line& line) {
    widgets::Node node = find(line.path());
    failing([&] {
      node.ensureVisible();
      control().tvw().setSelectedItem(node);
    });
  }

  void resize(Line& line) {
    double width = line.number("a width in twips");
    double height = line.number("a height in twips");
    line.end();
    OPCItemBrowser& c = control();
    // Resize takes no size of its own, so the new extent has to be set before it is called.
    c.SetExtent(float(width), float(height));
    failing([&] { c.Resize(); });
  }

  void tree(Line& line) {
    line.end();
    printTree();
  }

  void screen(Line& line) {
    double cols = line.number("a number of columns");
    double rows = line.number("a number of rows");
    line.end();
    // The range is checked on the doubles, before the casts below: 0.5 and 1000.5 are refused,
    // while 80.9 passes and becomes 80.
    if (cols < 1 || rows < 1 || cols > 1000 || rows > 1000) Stop("a screen of 1 to 1000 cells");
    printScreen(int(cols), int(rows));
  }

  void clock(Line& line) {
    line.end();
    out_ << "clock " << site_.nowMs() << "\n";
  }

  void echo(Line& line) {
    Variant v = line.literal();
    line.end();
    failing([&] { out_ << ToUtf8(platform::ToText(v)) << "\n"; });
  }

  OPCItemBrowser& control() {
    if (!control_) Stop("no control yet: begin with new or load");
    return *control_;
  }

  // Runs an action of the control; its failure is printed and the script goes on.
  template <typename F>
  void failing(F action) {
    try {
      action();
    } catch (const ComError& e) {
      // Output the action wrote before it failed stays, and the error line follows it.
      out_ << "error " << e.number() << " " << Literal(e.description()) << "\n";
    }
  }

  // Output shows a member under its declared name however the script spelled it; a name that is
  // not found is shown as typed.
  static std::u16string Spelled(const std::u16string& name) {
    const dispatch::MemberInfo* m = dispatch::FindMember(name);
    return m != nullptr ? std::u16string(m->name) : name;
  }

  // A new control (the old one is destroyed); ReadProperties from bag, else InitProperties.
  void create(platform::PropertyBag* bag) {
    // Without this the assignment below would destroy the old control only after the new one was
    // built, and both would use site_ at the same time.
    control_.reset();
    control_ = std::make_unique<OPCItemBrowser>(site_, servers_);
    // A failure in here is printed but leaves control_ set, so later commands go to this control.
    failing([&] {
      control_->Initialize();
      if (bag != nullptr) {
        control_->ReadProperties(*bag);
      } else {
        control_->InitProperties();
      }
    });
  }

  void loadSettings(Line& line) {
    if (line.atEnd()) {
      create(&bag_);
      return;
    }
    std::u16string file = line.text("the settings file");
    line.end();
    platform::FilePropertyBag settings{std::filesystem::path(ToUtf8(file))};
    try {
      // Loaded before create, with a catch of its own instead of failing, because an error must
      // return early: the current control then stays as it was.
      settings.load();
    } catch (const ComError& e) {
      out_ << "error " << e.number() << " " << Literal(e.description()) << "\n";
      return;
    }
    create(&settings);
  }

  void saveSettings(Line& line) {
    if (line.atEnd()) {
      OPCItemBrowser& c = control();
      failing([&] {
        // Written to a bag of its own first, so that only the keys of this save are printed, and a
        // failure in WriteProperties leaves bag_ unchanged. Keys already in bag_ that the control
        // does not write are kept.
        platform::MemoryPropertyBag written;
        c.WriteProperties(written);
        for (const std::u16string& key : written.keys()) {
          bag_.write(key, *written.find(key), Variant());
          out_ << "bag " << ToUtf8(key) << " = " << Literal(*written.find(key)) << "\n";
        }
      });
      return;
    }
    std::u16string file = line.text("the settings file");
    line.end();
    OPCItemBrowser& c = control();
    failing([&] {
      platform::FilePropertyBag settings{std::filesystem::path(ToUtf8(file))};
      c.WriteProperties(settings);
      // Not reached when WriteProperties throws, so a half-filled bag is never saved.
      settings.save();
    });
  }

  void answer(Line& line) {
    std::vector<platform::MsgResult> answers;
    while (!line.atEnd()) {
      // word() gives an empty text for any other character, which ends in the stop below, so the
      // loop cannot stand still.
      std::u16string word = platform::AsciiLowered(line.word());
      if (word == u"yes") {
        answers.push_back(platform::MsgResult::Yes);
      } else if (word == u"no") {
        answers.push_back(platform::MsgResult::No);
      } else {
        Stop("answer takes yes or no");
      }
    }
    if (answers.empty()) Stop("answer takes yes or no");
    // Queued only once the whole line has been read: "answer yes maybe" queues nothing.
    for (auto a : answers) site_.queueScripted(a);
  }

  void click(Line& line) {
    std::u16string part = platform::AsciiLowered(line.name("box, picture, label or at"));
    if (part == u"at") {
      double x = line.number("an x in twips");
      double y = line.number("a y in twips");
      line.end();
      OPCItemBrowser& c = control();
      failing([&] { host::Click(c.tvw(), float(x), float(y)); });
      return;
    }
    // Stands for "box", so the chain below only has to refuse other words.
    host::NodePart target = host::NodePart::Box;
    if (part == u"picture") {
      target = host::NodePart::Picture;
    } else if (part == u"label") {
      target = host::NodePart::Label;
    } else if (part != u"box") {
      Stop("click takes box, picture, label or at");
    }
    widgets::Node node = find(line.path());
    failing([&] {
      auto [x, y] = host::PointOf(control().tvw(), node, target);
      host::Click(control().tvw(), x, y);
    });
  }

  void key(Line& line) {
    ScriptKey k;
    if (line.atLiteral()) {
      k.typed = line.text("the key");
    } else {
      std::u16string name = platform::AsciiLowered(line.name("a key"));
      std::optional<ScriptKey> named = NamedKey(name);
      if (!named) Stop("unknown key \"" + ToUtf8(name) + "\"");
      k = *named;
    }
    std::optional<widgets::Node> node;
    // The path is optional; without one the key goes to the tree with its selection as it is.
    if (!line.atEnd()) node = find(line.path());
    OPCItemBrowser& c = control();
    failing([&] {
      widgets::TreeView& tvw = c.tvw();
      // The node is selected before the key is sent, so that the key acts on it.
      if (node) {
        node->ensureVisible();
        tvw.setSelectedItem(*node);
      }
      if (k.host) host::PressKey(tvw, *k.host);
      if (k.tree) tvw.keyDown(*k.tree);
      // Goes by code points, so a character stored as a surrogate pair is typed once, not as two
      // halves.
      for (char32_t ch : host::CodePoints(k.typed)) host::TypeCharacter(tvw, ch);
    });
  }

  // The node at the path, or a stop naming the first text not found.
  widgets::Node find(const std::vector<std::u16string>& path) {
    widgets::TreeView& tvw = control().tvw();
    widgets::Node node;
    // Item 1 need not be at the top level, so the search climbs to its topmost ancestor and then
    // goes to the first sibling there. In an empty tree the node stays nothing and the first path
    // element is reported as missing.
    if (tvw.count() > 0) {
      node = tvw.item(1);
      while (!node.parent().isNothing()) node = node.parent();
      node = node.firstSibling();
    }
    std::string above;
    // Texts must match exactly, and among siblings with the same text the first one is taken.
    for (size_t i = 0; i < path.size(); ++i) {
      while (!node.isNothing() && node.text() != path[i]) node = node.next();
      if (node.isNothing()) {
        Stop("no node " + Literal(path[i]) +
             (above.empty() ? " at the top level" : " below" + above));
      }
      // Collects the part of the path already found for the message: with A and B found and C
      // missing, it says that there is no node C below A B.
      above += " " + Literal(path[i]);
      // Goes down only while elements remain, so the node of the last element is the one returned.
      if (i + 1 < path.size()) node = node.child();
    }
    return node;
  }

  // Walks the tree in depth-first order without recursion, each node before its children, and
  // prints depth, image and text. An empty tree prints nothing.
  void printTree() {
    widgets::TreeView& tvw = control().tvw();
    if (tvw.count() == 0) return;
    widgets::Node node = tvw.item(1);
    while (!node.parent().isNothing()) node = node.parent();
    node = node.firstSibling();
    int depth = 0;
    while (!node.isNothing()) {
      out_ << depth << " " << ToUtf8(node.image()) << " " << Literal(node.text()) << "\n";
      if (!node.child().isNothing()) {
        node = node.child();
        ++depth;
        continue;
      }
      // Climbs until an ancestor has a next sibling. With B below A and C after A, the walk goes
      // from B at depth 1 up to A at 0, and C is printed at depth 0. After the last node the climb
      // ends at nothing, which also ends the outer loop.
      while (!node.isNothing() && node.next().isNothing()) {
        node = node.parent();
        --depth;
      }
      if (!node.isNothing()) node = node.next();
    }
  }

  void printScreen(int cols, int rows) {
    // Only the language is set, so the screen is drawn without panels, dialog, find line or
    // colours.
    UiState ui;
    ui.language = host::LanguageOf(control());
    std::string text = Render(control(), ui, cols, rows).text();
    size_t pos = 0;
    while (pos < text.size()) {
      size_t end = text.find('\n', pos);
      // The bar marks the left edge, so leading blanks and empty rows stay visible. Each row must
      // end with a newline, as pos moves on to just after the one found.
      out_ << "|" << text.substr(pos, end - pos) << "\n";
      pos = end + 1;
    }
  }

  std::ostream& out_;
  // Outlives the single control, so answers still queued carry over to the next new or load.
  ScriptSite site_;
  automation::ServerFactory servers_;
  // What bag and a save without a file put here is read by a load without a file. It is not
  // cleared by new.
  platform::MemoryPropertyBag bag_;
  std::unique_ptr<OPCItemBrowser> control_;  // after site_: the control uses the site
};

}  // namespace

// Returns 1 at the first line that stops the script and 0 when the input is read to its end, even
// if commands printed "error" lines on the way.
int RunScript(std::istream& in, const std::string& source, std::ostream& out, std::ostream& err,
              automation::ServerFactory servers) {
  ScriptHost host(out, std::move(servers));
  std::string text;
  // Counting in the loop header includes the lines skipped by continue, so messages give the true
  // line number.
  for (int number = 1; std::getline(in, text); ++number) {
    // getline removes only the '\n', so a line ending in CR LF still carries its '\r'.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    try {
      // Checked before the conversion to UTF-16, and for comment lines too.
      if (platform::FirstInvalidUtf8Line(text) != 0) Stop("not valid UTF-8");
      size_t first = text.find_first_not_of(" \t");
      // A '#' begins a comment only as the first character after blanks; further on it is part of
      // the command.
      if (first == std::string::npos || text[first] == '#') continue;
      Line line(FromUtf8(text));
      host.run(line);
    } catch (const ScriptStop& stop) {
      // Flushed before the message is written, so that the two streams keep their order when they
      // go to the same place.
      out << std::flush;
      err << source << ":" << number << ": " << stop.what << "\n";
      return 1;
    }
  }
  return 0;
}

}  // namespace opcbrowse
