/*
 * Checks the text and ordering rules that lie between phone names, page addresses and the file
 * pane. A phone name can become a PC file name through LocalNameFor, or be escaped into an address
 * whose argument is later decoded to the same name. For the pane, a listing is put in display
 * order and packed into a model whose ids still point into the listing's own order. The menu
 * checks tie selection, item count and link state to the commands offered. The tests work on
 * values alone and share no state.
 */
#include "pages/explorer/explorer_names.h"

#include <gtest/gtest.h>

#include "app/ui.h"
#include "pages/explorer/file_view.h"
#include "tests/explorer/entry_builder.h"

namespace phonaria {
namespace {

// A name is refused, not repaired, when it is empty, "." or "..", or longer than 255 bytes.
// Otherwise slashes, backslashes and the control characters tried here each become "_", so
// "../../etc/passwd" ends as the single name ".._.._etc_passwd" and cannot leave the folder. A
// colon is kept.
TEST(LocalNameFor, PhoneNamesStayPlainNamesInsideTheFolder) {
  // One literal below is split before its "c" because a hex escape takes in all the hex digits
  // that follow: "\x01c" would be one character, not two.
  struct Case {
    std::string phone;
    std::optional<std::string> local;
  } cases[] = {
      {"readme.txt", "readme.txt"},
      {"备忘录.txt", "备忘录.txt"},
      {"..", std::nullopt},
      {".", std::nullopt},
      {"", std::nullopt},
      {"../../etc/passwd", ".._.._etc_passwd"},
      {"..\\..\\x", ".._.._x"},
      {"/etc/passwd", "_etc_passwd"},
      {"C:\\boot.ini", "C:_boot.ini"},
      {"a\nb\x01" "c", "a_b_c"},
      {"...", "..."},
      {std::string(256, 'a'), std::nullopt},
      {std::string(255, 'a'), std::string(255, 'a')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LocalNameFor(c.phone), c.local) << c.phone;
    if (c.local) {
      EXPECT_EQ(c.local->find('/'), std::string::npos);
    }
  }
}

TEST(Addresses, NamesSurviveTheRoundTripThroughAnAddress) {
  // The last name already looks encoded. It must come back as "x%3Fy"; decoding twice would make
  // it "x?y".
  const std::string names[] = {"100%.txt", "a#b", "why?.txt", "铃声.mid", "50% off?#1", "a b+c", "x%3Fy"};
  for (const std::string& name : names) {
    std::string part = EscapeAddressPart(name);
    EXPECT_EQ(part.find_first_of("?#\\/ "), std::string::npos) << part;
    EXPECT_EQ(DecodeAddressPart(part), name);

    // The two names are joined by a bare "?", so a "?" within a name has to be escaped or the
    // split would fall in the wrong place. "why?.txt" tests this on both sides of the mark.
    std::string address = RenameAddress(name, name + "?2");
    const std::string prefix = "about:blank/explorer/rename=";
    ASSERT_EQ(address.rfind(prefix, 0), 0u);
    auto split = SplitRenameArgument(address.substr(prefix.size()));
    ASSERT_TRUE(split) << address;
    EXPECT_EQ(split->first, name);
    EXPECT_EQ(split->second, name + "?2");

    std::string folder = NewFolderAddress(name);
    EXPECT_EQ(DecodeAddressPart(folder.substr(std::string("about:blank/explorer/newfolder=").size())), name);

    std::string browse = BrowseAddress("\\Misc\\" + name);
    EXPECT_EQ(BrowsePathFromArgument(browse.substr(std::string("about:blank/explorer/browse=").size())),
              "\\Misc\\" + name);
  }
  EXPECT_FALSE(SplitRenameArgument("no-mark"));
  // Broken escapes are passed through as they stand instead of being dropped or refused.
  EXPECT_EQ(DecodeAddressPart("%zz%4"), "%zz%4");
}

TEST(Addresses, BrowseArgumentsBecomeFolderPaths) {
  struct Case {
    std::string argument, path;
  } cases[] = {
      {"\\", "\\"},
      {"", "\\"},
      {"\\Bitmap\\", "\\Bitmap"},
      {"\\Bitmap", "\\Bitmap"},
      {"/Misc/", "\\Misc"},  // a browser turns "\" of a link into "/"
      {"%5CRinging%20tone", "\\Ringing tone"},
      {"%5C%E9%93%83", "\\铃"},
      {"Misc", "\\Misc"},
  };
  // A missing leading backslash is added and a trailing one removed, except for the root, which is
  // a lone backslash and is also what an empty argument means.
  for (const Case& c : cases) EXPECT_EQ(BrowsePathFromArgument(c.argument), c.path) << c.argument;
  EXPECT_EQ(WithTrailingBackslash("\\"), "\\");
  EXPECT_EQ(WithTrailingBackslash("\\Misc"), "\\Misc\\");
}

TEST(Addresses, RenamesSendSlashPathsInTheCurrentFolder) {
  EXPECT_EQ(RenamePaths("\\Misc", "a.txt", "b.txt"), std::make_pair(std::string("/Misc/a.txt"), std::string("/Misc/b.txt")));
  EXPECT_EQ(RenamePaths("\\", "a", "b"), std::make_pair(std::string("/a"), std::string("/b")));
  EXPECT_EQ(RenamePaths("\\Ringing tone\\Old", "x", "y").first, "/Ringing tone/Old/x");
}

TEST(PhoneStoreFolder, HiddenOnlyAtTheRoot) {
  // HidePhoneStoreFolder edits the list in place, so each call needs a fresh one.
  auto listing = [] {
    FolderEntryList list;
    for (const char* name : {"Misc", "TeleCom", "telecom"}) list.push_back(Entry(name, 1));
    return list;
  };
  for (std::string_view root : {"\\", ""}) {
    FolderEntryList list = listing();
    HidePhoneStoreFolder(root, list);
    ASSERT_EQ(list.size(), 2u);  // only the first match goes
    EXPECT_EQ(list[0].name, "Misc");
    EXPECT_EQ(list[1].name, "telecom");
  }
  FolderEntryList inside = listing();
  HidePhoneStoreFolder("\\Misc", inside);
  EXPECT_EQ(inside.size(), 3u);
}

TEST(PaneCells, SizesDatesAndOrder) {
  struct SizeCase {
    long long size;
    std::string text;
  } sizes[] = {{1234567, "1,234,567"}, {-1, ""}, {0, "0"}, {999, "999"}, {1000, "1,000"}, {100000, "100,000"}};
  // A size of -1 means unknown and leaves the cell empty, while a real zero is shown as "0".
  for (const SizeCase& c : sizes) EXPECT_EQ(PaneSizeText(c.size), c.text);
  // The third value, 1, and the seconds, 33, do not reach the text. A month of 0, as in the next
  // check, gives an empty cell.
  EXPECT_EQ(PaneDateText(SystemTime{2009, 9, 1, 28, 14, 5, 33, 0}), "2009-09-28 14:05");
  EXPECT_EQ(PaneDateText(SystemTime{2009, 0, 0, 28, 0, 0, 0, 0}), "");

  FolderEntryList entries = {Entry("beta.TXT"), Entry("zeta", 1), Entry("Alpha.txt")};
  // The result holds indexes into entries, which stays unsorted: the folder zeta (1) comes before
  // both files, then Alpha.txt (2) and beta.TXT (0).
  std::vector<int> order = PaneOrder(entries);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 0}));
}

TEST(PaneNames, RefusedCharacters) {
  for (char c : std::string("/\\:*?<>|\"")) EXPECT_TRUE(HasRefusedNameCharacter(std::string("a") + c)) << c;
  EXPECT_FALSE(HasRefusedNameCharacter("新文件夹 (2).txt"));
}

std::vector<std::string> Texts(const std::vector<PaneMenuItem>& menu) {
  std::vector<std::string> texts;
  for (const PaneMenuItem& item : menu) texts.push_back(item.text.empty() ? "-" : item.text);
  return texts;
}

TEST(PaneMenu, DependsOnSelectionItemsAndLink) {
  using V = std::vector<std::string>;
  // Being online decides between refreshing and reading the phone, and, with nothing selected,
  // whether files and folders can be added. Select-all needs at least one item. A selection brings
  // the open, copy, delete and rename entries even when offline.
  struct Case {
    int selected, items;
    bool online;
    V texts;
  } cases[] = {
      {0, 0, false, V{"读出手机内容(&R)"}},
      {0, 3, false, V{"读出手机内容(&R)", "-", "全选(&S)"}},
      {0, 0, true, V{"添加文件(&A)...", "-", "新建文件夹(&N)", "-", "刷新(&R)"}},
      {0, 2, true, V{"添加文件(&A)...", "-", "新建文件夹(&N)", "-", "刷新(&R)", "-", "全选(&S)"}},
      {1, 2, true, V{"打开(&O)", "拷贝到(&C)...", "-", "刷新(&R)", "-", "删除(&D)", "重命名(&M)", "-", "全选(&S)"}},
      {2, 2, false, V{"打开(&O)", "拷贝到(&C)...", "-", "读出手机内容(&R)", "-", "删除(&D)", "重命名(&M)", "-", "全选(&S)"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Texts(PaneContextMenu(c.selected, c.items, c.online)), c.texts);
  // Each entry names its command as the pane sends it back; separators name none.
  std::vector<std::string> names;
  for (const PaneMenuItem& item : PaneContextMenu(1, 1, true))
    names.push_back(item.command ? std::string(PaneCommandName(*item.command)) : "-");
  EXPECT_EQ(names, (std::vector<std::string>{"open", "copyTo", "-", "refresh", "-", "delete", "rename", "-", "selectAll"}));
  for (PaneCommand command : {PaneCommand::AddFiles, PaneCommand::NewFolder, PaneCommand::SelectAll})
    EXPECT_EQ(PaneCommandNamed(PaneCommandName(command)), command);
  EXPECT_EQ(PaneCommandNamed("57601"), std::nullopt);
  EXPECT_EQ(PaneCommandNamed(""), std::nullopt);
}

TEST(PaneModel, RowsCarryDataWordsAndTextsInListOrder) {
  FolderEntryList entries = {
      Entry("b<i>.txt", 0, 1234567, SystemTime{2009, 9, 0, 28, 14, 5, 0, 0}),
      Entry("Sub", 1),
  };
  nlohmann::json model = PaneModel("\\Misc", entries, 7);
  EXPECT_EQ(model["folder"], "\\Misc");
  ASSERT_EQ(model["items"].size(), 2u);
  // An id is the entry's index in the listing combined with its kind bit. Sub is drawn first but
  // is entry 1, so its id is 1 with the folder bit; using the row number would name the wrong
  // entry.
  EXPECT_EQ(model["items"][0]["id"], (1u | kItemFolder));
  EXPECT_EQ(model["items"][0]["size"], "");
  EXPECT_EQ(model["items"][1]["id"], (0u | kItemFile));
  EXPECT_EQ(model["items"][1]["name"], "b<i>.txt");  // drawn as text by the pane
  EXPECT_EQ(model["items"][1]["size"], "1,234,567");
  EXPECT_EQ(model["items"][1]["date"], "2009-09-28 14:05");
  EXPECT_EQ(model["items"][1]["mime"], "text/plain");
}

}  // namespace
}  // namespace phonaria
