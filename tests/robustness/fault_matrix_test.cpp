// The fault matrix: every phone operation of every page, run through the program's own
// dispatch of page addresses against the simulated phone on a pty, under each fault the
// phone can show. A cell holds when the command ends (busy off), the user is told what
// became of it, no file of the user's is lost or cut short, and the next operation after the
// fault is gone reconnects and succeeds. The matrix is printed and written to
// <build>/fault_matrix.txt (each row also under <build>/fault_matrix/, from which
// run_matrix.sh puts the matrix together when the rows run side by side).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "formats/calendar_entry.h"
#include "formats/contact_record.h"
#include "pages/contacts/contact_store.h"
#include "pages/explorer/explorer_page.h"
#include "pages/sms/sms_menus.h"
#include "tests/robustness/program_rig.h"
#include "tests/support/sim_image.h"

namespace phonaria::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// ------------------------------------------------------------------ the columns

enum Fault { kDelay, kSilence, kBadCheck, kBadCrc, kGarbage, kDrop, kError, kFaults };
// A Fault value indexes this array, every FaultArguments and the columns of the printed matrix, so
// the names must stay in the order of the enum. kFaults stands last there and gives the count. A
// name left out would leave a null pointer, from which HeaderLines would build a string.
constexpr std::array<const char*, kFaults> kFaultNames = {"delay", "silence", "bad-check", "bad-crc",
                                                          "garbage", "drop", "error"};

// The faults of a row: the argument of each column, nullptr where the fault cannot touch
// the operation (bad-crc and drop need OBEX).
using FaultArguments = std::array<const char*, kFaults>;

// ------------------------------------------------------------------ fixtures of the rows

std::string Pattern(std::size_t size, char seed) {
  std::string bytes(size, '\0');
  // The offset is (i * 7) % 61, so it runs 0, 7, 14 ... 56, then 63 % 61 = 2, and repeats only
  // after 61 bytes. Data that arrives shifted or with a piece missing therefore rarely compares
  // equal, and another seed gives other contents.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 7 % 61);
  return bytes;
}

// The demo image serves only as a source of real files to copy. The phone of a cell runs on the
// image test-small.
fs::path DemoImage(const std::string& relative) { return SimImageSource("demo-s55") / relative; }

// Files every row's phone and folders hold.
void PrepareCommon(const fs::path& image, const fs::path& data, const fs::path& local) {
  ProgramRig::WriteFile(image / "files/Data/big.bin", Pattern(5000, 'a'));
  // Two files to delete, because one run of a row deletes twice: old1.bin under the fault and
  // old2.bin after it. If both used one file, the second check could hold because of the first
  // deletion.
  ProgramRig::WriteFile(image / "files/Data/old1.bin", Pattern(700, 'b'));
  ProgramRig::WriteFile(image / "files/Data/old2.bin", Pattern(700, 'c'));
  // The demo image must hold this file, since the optional that Read returns is dereferenced
  // without a test. The same goes for the other copies made here.
  ProgramRig::WriteFile(image / "files/SMS/00000001.smi", *ProgramRig::Read(DemoImage("files/SMS/00000001.smi")));
  ProgramRig::WriteFile(image / "objects/mid-0.mid", *ProgramRig::Read(DemoImage("objects/mid-0.mid")));
  ProgramRig::WriteFile(local / "put.bin", Pattern(6000, 'p'));
  // With a copy already in place, a get has something of the user's to replace. RunCell then
  // accepts either these old bytes or the whole file of the phone, and nothing in between.
  ProgramRig::WriteFile(local / "get/big.bin", "an older copy the user keeps");
  ProgramRig::WriteFile(local / "book.wmlc", Pattern(3000, 'w'));
  // A picture and a tune other than those the phone holds.
  ProgramRig::WriteFile(local / "pictures/pic.bmp", *ProgramRig::Read(DemoImage("objects/bmp-0.bmp")));
  // The eight bytes are an empty MIDI track chunk: its tag and a length of zero. The length is
  // passed to the string because the text contains null bytes and would otherwise end after
  // "MTrk". The addition makes this tune differ from the mid-0.mid on the phone, so the check for
  // sending cannot hold before the tune is sent.
  ProgramRig::WriteFile(local / "tunes/tune.mid", *ProgramRig::Read(DemoImage("objects/mid-0.mid")) +
                                                      std::string("MTrk\0\0\0\0", 8));
  // The save of a tune is answered with this path, so this text is what must survive if the save
  // fails.
  ProgramRig::WriteFile(local / "saved.mid", "a tune the user saved before");
  // Records only kept locally, for the writes to the phone: two of each kind.
  for (int i : {1, 2}) {
    // Record 1 of each kind is written under the fault and record 2 by the operation after it, so
    // each check looks for a name that only its own write can bring to the phone. The files are
    // numbered 91 and 92.
    ContactRecord card;
    card.name = "Matrix Card " + std::to_string(i);
    card.mobilePhone = "1390000000" + std::to_string(i);
    card.kind = kContactAddressBook;
    ProgramRig::WriteFile(data / "Card" / (std::to_string(90 + i) + ".vcf"), card.ToText());
    ContactRecord entry;
    entry.name = "Matrix Entry " + std::to_string(i);
    entry.homePhone = "1380000000" + std::to_string(i);
    entry.location = "手机";
    entry.kind = kContactPhonebook;
    ProgramRig::WriteFile(data / "Card" / (std::to_string(90 + i) + ".pb"), entry.ToText());
    CalendarEntry event;
    event.description = "Matrix Event " + std::to_string(i);
    event.start = {.year = 2027, .month = 1, .day = 1, .hour = 10};
    event.end = {.year = 2027, .month = 1, .day = 1, .hour = 11};
    event.category = 1;
    ProgramRig::WriteFile(data / "Calendar" / (std::to_string(90 + i) + ".vcs"), event.ToText());
  }
}

// ------------------------------------------------------------------ what a row checks

// nullopt when the operation's effect is complete; else what is missing.
using Check = std::function<std::optional<std::string>(ProgramRig&)>;

// Mind the sense: an empty result means success and a text names what is missing.
std::optional<std::string> Expect(bool holds, const std::string& missing) {
  return holds ? std::nullopt : std::optional<std::string>(missing);
}

// The texts are held by value because the check runs long after this call has returned. Only the
// first absent text is reported.
Check DocumentHas(std::vector<std::string> texts) {
  return [texts](ProgramRig& rig) -> std::optional<std::string> {
    const std::string document = rig.document();
    for (const std::string& text : texts)
      if (document.find(text) == std::string::npos) return "no " + text + " shown";
    return std::nullopt;
  };
}

// The two places are given as functions because they lie in folders of a rig, and each cell has
// its own rig, started after the rows are built. Both files are read when the check runs, so they
// are compared as they stand at that moment.
Check SameBytes(std::function<fs::path(ProgramRig&)> made, std::function<fs::path(ProgramRig&)> source) {
  return [made, source](ProgramRig& rig) -> std::optional<std::string> {
    const std::optional<std::string> got = ProgramRig::Read(made(rig));
    const std::optional<std::string> want = ProgramRig::Read(source(rig));
    // The source is tested first, so that a missing original is not reported as a failed copy.
    if (!want) return "no " + source(rig).filename().string();
    if (!got) return "no " + made(rig).filename().string();
    return Expect(*got == *want, made(rig).filename().string() + " differs");
  };
}

Check PhoneFileGone(std::string relative) {
  // The path is relative to the phone's file system, which the image keeps under "files":
  // "Data/old1.bin" is looked for at files/Data/old1.bin.
  return [relative](ProgramRig& rig) { return Expect(!fs::exists(rig.image() / "files" / relative), relative + " still there"); };
}

// A file of the image folder `folder` holding `text`.
Check PhoneFolderHolds(std::string folder, std::string text) {
  return [folder, text](ProgramRig& rig) -> std::optional<std::string> {
    // With an error code the iterator of a folder that cannot be opened equals the end iterator
    // instead of throwing. A folder the phone has not created yet is then reported as lacking the
    // text.
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(rig.image() / folder, error))
      if (ProgramRig::Read(entry.path()).value_or("").find(text) != std::string::npos) return std::nullopt;
    return text + " not on the phone";
  };
}

// A line of an image file starting with `prefix` (or none, when `present` is false).
Check ImageLine(std::string file, std::string prefix, bool present) {
  return [file, prefix, present](ProgramRig& rig) {
    std::istringstream lines(ProgramRig::Read(rig.image() / file).value_or(""));
    bool found = false;
    // The prefixes passed in end with a tab, so "1\t" matches the line of message 1 but not that
    // of message 10. Lines of a file that cannot be read count as absent.
    for (std::string line; std::getline(lines, line);) found = found || line.starts_with(prefix);
    return Expect(found == present, file + (present ? " lacks " : " still has ") + prefix);
  };
}

Check StoreHasPhoneRecord(int kind, std::string name) {
  return [kind, name](ProgramRig&) {
    // The rig is not needed here, because the records come from the program's own contact store.
    // The OnPhone bit matters: a record kept only locally under the same name must not pass for
    // one read from the phone.
    for (const ContactRecord& record : Contacts().records())
      if (record.valid && record.kind == kind && (record.presence & OnPhone) && record.name == name) return Expect(true, "");
    return Expect(false, name + " not read");
  };
}

// ------------------------------------------------------------------ how a row acts

Answers Menu(int item) {
  // Menu, Picked and Chosen each fill in the one answer their command asks for, a menu item, a
  // folder or a file, and leave the rest of Answers at its defaults.
  Answers answers;
  answers.menu = item;
  return answers;
}
Answers Picked(std::string folder) {
  Answers answers;
  answers.folder = std::move(folder);
  return answers;
}
Answers Chosen(std::string file) {
  Answers answers;
  answers.files = {std::move(file)};
  return answers;
}

using Act = std::function<bool(ProgramRig&)>;  // false: a command did not end

// The address and answers are copied into the act, since the same row is run once for each fault.
// The result says only whether the command ended; whether it worked is left to the row's check.
Act Go(std::string address, Answers answers = {}) {
  return [address, answers](ProgramRig& rig) { return rig.Go(address, answers); };
}

Act Then(std::vector<Act> acts) {
  return [acts](ProgramRig& rig) {
    // The sequence stops at the first act that does not end. An act that ends without success does
    // not stop it, so the effect has to be judged by the check afterwards.
    for (const Act& act : acts)
      if (!act(rig)) return false;
    return true;
  };
}

// The explorer's file pane chooses `name` of the folder shown.
Act Choose(std::string name) {
  return [name](ProgramRig& rig) {
    ExplorerPage* page = rig.view().FindModule<ExplorerPage>();
    // An absent page, like a name that is not listed, still returns true, because false is kept
    // for a command that did not end. The row's check then reports the effect that is missing.
    if (!page) return true;
    ExplorerListing& listing = page->listing();
    for (std::size_t i = 0; i < listing.entries().size(); ++i)
      if (listing.entries()[i].name == name) {
        // An item is handed over as its index in the listing combined with the flag for a file, so
        // the fourth entry is 3 | kItemFile. The index is valid only for the listing it was taken
        // from, which is why the folder is browsed again before a second choice.
        const std::uint32_t word = static_cast<std::uint32_t>(i) | kItemFile;
        listing.Choose(listing.generation(), std::span(&word, 1));
      }
    return true;
  };
}

// The position the table row showing `marker` gives its linked cells ("…/mobile=N").
std::string RowNumber(ProgramRig& rig, const std::string& marker) {
  // The search goes from the marker back to the start of its table row, then forward to the row's
  // position. Any step that finds nothing gives "none", which makes an address without a number.
  const std::string document = rig.document();
  const std::size_t at = document.find(marker);
  if (at == std::string::npos) return "none";
  // A long list's row carries its position once ("<tr data-p=N>"); its cells link through it.
  const std::size_t row = document.rfind("<tr", at);
  const std::size_t position = document.find(" data-p=", row == std::string::npos ? 0 : row);
  // A position found behind the marker belongs to a later row and would toggle the wrong record.
  if (position == std::string::npos || position > at) return "none";
  // The 8 skips the text " data-p=" itself. For "<tr data-p=12>" the scan starts at the 1 and
  // stops at the ">", which yields "12".
  std::size_t end = position + 8;
  while (end < document.size() && std::isdigit(static_cast<unsigned char>(document[end]))) ++end;
  return document.substr(position + 8, end - position - 8);
}

// Toggles the phone side of the row showing `marker` (a record kept only locally).
Act ToPhone(std::string page, std::string marker) {
  // The row number is looked up when the act runs, not when the rows are built, because it depends
  // on the page then shown. The page therefore has to have been read beforehand so that the record
  // is in it.
  return [page, marker](ProgramRig& rig) { return rig.Go(page + "/mobile=" + RowNumber(rig, marker)); };
}

// Sends the media file `name` of the page's local folder (its link in the grid or list).
Act SendMedia(std::string page, std::string name) {
  return [page, name](ProgramRig& rig) {
    const std::string document = rig.document();
    const std::string head = "/" + page + "/write=";
    // Each link that writes a file of this page is looked at in turn, and the first whose address
    // ends with the name is followed. The address runs up to the closing quote and is passed on
    // exactly as the page wrote it.
    for (std::size_t at = document.find(head); at != std::string::npos; at = document.find(head, at + 1)) {
      const std::size_t start = at + head.size();
      const std::string address = document.substr(start, document.find('"', start) - start);
      if (address.ends_with(name)) return rig.Go(page + "/write=" + address);
    }
    // Without a matching link a command is still sent, with an address that names no file, so the
    // cell goes on and its check shows that nothing arrived.
    return rig.Go(page + "/write=none");
  };
}

Act Local(std::string page, std::string folder) {
  return [page, folder](ProgramRig& rig) {
    // The command asks for a folder, and the answer points it at one of the rig's local folders.
    // SendMedia depends on this having run, since it looks for its link in the page that lists
    // those files.
    return rig.Go(page + "/class=0", Picked((rig.local() / folder).string()));
  };
}

// ------------------------------------------------------------------ the rows

struct Row {
  // Labels the row in the printed matrix and, through RowName, becomes the name of its test.
  const char* name;
  std::vector<Act> setup;       // before the fault
  // Runs once in each cell, after the setup and with one fault active. Its check is made before
  // that fault is cleared.
  Act act;                      // under the fault
  Check check;                  // the effect of `act`
  // Compared with the whole status text, and only when no message box was shown. An empty string
  // stands for an operation that succeeds without a status text; an empty list means that no text
  // counts as a claim of success.
  std::vector<std::string> success;  // texts that say the operation succeeded
  FaultArguments faults;
  // Runs in the same rig as `act`, so it starts from whatever state the fault left behind. Where
  // that state may be stale, the row reads or browses again first.
  Act next;                     // after the fault is cleared
  Check next_check;
  // User files the operation may replace whole: each must end as it was or as this says.
  std::function<std::vector<std::pair<fs::path, fs::path>>(ProgramRig&)> replaced = nullptr;
  // The operation keeps going past a refused command and reports what it got (a field
  // left empty): under error it may end "partial" with its success text.
  bool tolerates_refusal = false;
};

const Check kNothing = [](ProgramRig&) { return std::optional<std::string>(); };

// Builds a fresh table on each call; the tests, RowName and the instantiation all call it. A row's
// place in the table is its test parameter and the number of its files, so the first row writes
// 00.line and 00.cells.
std::vector<Row> Rows() {
  const Check info = DocumentHas({"350123456789012", "460001234567890"});
  // Looks at the entries of the page's listing and not at its text. Without an explorer page on
  // view the result is "no page".
  const Check explorer_listing = [](ProgramRig& rig) -> std::optional<std::string> {
    ExplorerPage* page = rig.view().FindModule<ExplorerPage>();
    if (!page) return "no page";
    for (const FolderEntry& entry : page->listing().entries())
      if (entry.name == "big.bin") return std::nullopt;
    return "big.bin not listed";
  };
  // Takes the rig because the local folder is known only once a rig has started. `add` below calls
  // it when the command runs.
  const auto put = [](ProgramRig& rig) { return Chosen((rig.local() / "put.bin").string()); };
  const Check put_check = SameBytes([](ProgramRig& rig) { return rig.image() / "files/Data/put.bin"; },
                                    [](ProgramRig& rig) { return rig.local() / "put.bin"; });
  // The reverse of put_check: here the phone's file is the source and the local one is what the
  // operation made.
  const Check get_check = SameBytes([](ProgramRig& rig) { return rig.local() / "get/big.bin"; },
                                    [](ProgramRig& rig) { return rig.image() / "files/Data/big.bin"; });
  const Act get = [](ProgramRig& rig) {
    return rig.Go("explorer/copyto", Picked((rig.local() / "get").string()));
  };
  const Act add = [put](ProgramRig& rig) { return rig.Go("explorer/add", put(rig)); };
  const Check ebook_check = SameBytes([](ProgramRig& rig) { return rig.image() / "files/eBook/book.wmlc"; },
                                      [](ProgramRig& rig) { return rig.local() / "book.wmlc"; });
  const Act ebook_add = [](ProgramRig& rig) {
    return rig.Go("ebook/add=", Chosen((rig.local() / "book.wmlc").string()));
  };
  const Check logo_sent = SameBytes([](ProgramRig& rig) { return rig.image() / "objects/bmp-0.bmp"; },
                                    [](ProgramRig& rig) { return rig.local() / "pictures/pic.bmp"; });
  const Check logo_read = SameBytes([](ProgramRig& rig) { return rig.data() / "Logo/0.logo"; },
                                    [](ProgramRig& rig) { return rig.image() / "objects/bmp-0.bmp"; });
  // Works because tune.mid differs from the tune the phone starts with; with equal bytes the check
  // would hold without anything being sent.
  const Check tune_sent = SameBytes([](ProgramRig& rig) { return rig.image() / "objects/mid-0.mid"; },
                                    [](ProgramRig& rig) { return rig.local() / "tunes/tune.mid"; });
  const Check tune_saved = SameBytes([](ProgramRig& rig) { return rig.local() / "saved.mid"; },
                                     [](ProgramRig& rig) { return rig.image() / "objects/mid-0.mid"; });
  // The file chosen already exists, so saving replaces a tune of the user's. That is why the row
  // that uses this names the file under `replaced`.
  const Act save_tune = [](ProgramRig& rig) {
    return rig.Go("ringtone/save", Chosen((rig.local() / "saved.mid").string()));
  };
  const Act read_sms = Go("sms/read=mobile");
  // A message is reached by its number in the list shown, so read_sms has to come first, also
  // before the operation that follows the fault. The item is the answer to the menu which that
  // address opens.
  const auto menu = [](int index, int item) { return Go("sms/id=" + std::to_string(index), Menu(item)); };

  // A first read leaves the link connected, so a silence of the operation after it is an unplug
  // while the program holds the phone, not a phone that never answered.
  const Act connected = Go("info/read");

  // A row with an empty setup makes its first contact with the phone under the fault, so
  // connecting is tested as well. Rows that delete or write use a second file, message or record
  // for `next`, so that its check cannot be met by what `act` did.
  return {
      {.name = "info: read",
       .setup = {},
       .act = Go("info/read"),
       .check = info,
       .success = {"读取信息完成"},
       .faults = {"delay:300", "silence:3", "bad-check:2", nullptr, "garbage:40", nullptr, "error:+CGSN"},
       .next = Go("info/read"),
       .next_check = info,
       .tolerates_refusal = true},
      {.name = "info: clock set",
       .setup = {connected},
       .act = Go("info/sync=local"),
       .check = [](ProgramRig& rig) {
         // Holds once the phone's settings no longer show a clock in 2009. The check after the
         // fault goes by the status text instead, since the clock may already have been set under
         // the fault and would then prove nothing about the second attempt.
         return Expect(ProgramRig::Read(rig.image() / "phone.ini").value_or("").find("clock = 2009") == std::string::npos,
                       "clock not set");
       },
       .success = {"时间同步成功"},
       .faults = {"delay:300", "silence:1", "bad-check:1", nullptr, "garbage:40", nullptr, "error:+CCLK"},
       .next = Go("info/sync=local"),
       .next_check = [](ProgramRig& rig) { return Expect(rig.status() == "时间同步成功", "not synchronised"); }},
      {.name = "explorer: browse",
       .setup = {connected},
       .act = Go("explorer/browse=Data"),
       .check = explorer_listing,
       .success = {""},
       .faults = {"delay:300", "silence:2", "bad-check:2", "bad-crc:2", "garbage:40", "drop:120", "error:OBEX-GET"},
       .next = Go("explorer/browse=Data"),
       .next_check = explorer_listing},
      {.name = "explorer: put",
       .setup = {Go("explorer/browse=Data")},
       .act = add,
       .check = put_check,
       .success = {""},
       .faults = {"delay:300", "silence:3", "bad-check:3", "bad-crc:2", "garbage:40", "drop:300", "error:OBEX-PUT"},
       .next = add,
       .next_check = put_check},
      {.name = "explorer: get",
       .setup = {Go("explorer/browse=Data"), Choose("big.bin")},
       .act = get,
       .check = get_check,
       .success = {""},
       .faults = {"delay:300", "silence:3", "bad-check:3", "bad-crc:2", "garbage:40", "drop:300", "error:OBEX-GET"},
       .next = Then({Go("explorer/browse=Data"), Choose("big.bin"), get}),
       .next_check = get_check,
       .replaced = [](ProgramRig& rig) {
         // The first path is the user's file and the second the one whose complete contents it may
         // take on.
         return std::vector<std::pair<fs::path, fs::path>>{{rig.local() / "get/big.bin", rig.image() / "files/Data/big.bin"}};
       }},
      {.name = "explorer: delete",
       .setup = {Go("explorer/browse=Data"), Choose("old1.bin")},
       .act = Go("explorer/delete"),
       .check = PhoneFileGone("Data/old1.bin"),
       .success = {""},
       .faults = {"delay:300", "silence:2", "bad-check:2", "bad-crc:1", "garbage:40", "drop:30", "error:OBEX-PUT"},
       .next = Then({Go("explorer/browse=Data"), Choose("old2.bin"), Go("explorer/delete")}),
       .next_check = PhoneFileGone("Data/old2.bin")},
      {.name = "sms: storage read",
       .setup = {},
       .act = read_sms,
       .check = DocumentHas({"/sms/id=1\"", "/sms/id=2\""}),
       .success = {"共2/100条短消息"},
       .faults = {"delay:300", "silence:3", "bad-check:2", nullptr, "garbage:40", nullptr, "error:^SMGL"},
       .next = read_sms,
       .next_check = DocumentHas({"/sms/id=1\"", "/sms/id=2\""})},
      {.name = "sms: SMS folder read",
       .setup = {connected},
       .act = Go("sms/read=smsfolder"),
       .check = DocumentHas({"/sms/id=1\""}),
       .success = {"共1条短消息"},
       .faults = {"delay:300", "silence:2", "bad-check:2", "bad-crc:2", "garbage:40", "drop:150", "error:OBEX-GET"},
       .next = Go("sms/read=smsfolder"),
       .next_check = DocumentHas({"/sms/id=1\""})},
      {.name = "sms: send",
       .setup = {read_sms},
       .act = menu(2, kSmsMenuSend),
       .check = ImageLine("sms/ME.txt", "2\t3\t", true),
       .success = {"发送短消息成功"},
       .faults = {"delay:300", "silence:2", "bad-check:2", nullptr, "garbage:40", nullptr, "error:+CMSS"},
       .next = Then({read_sms, menu(2, kSmsMenuSend)}),
       .next_check = ImageLine("sms/ME.txt", "2\t3\t", true)},
      {.name = "sms: mark read",
       .setup = {read_sms},
       .act = menu(1, kSmsMenuMarkRead),
       .check = ImageLine("sms/ME.txt", "1\t1\t", true),
       .success = {},
       .faults = {"delay:300", "silence:2", "bad-check:2", nullptr, "garbage:40", nullptr, "error:+CMGR"},
       .next = Then({read_sms, menu(1, kSmsMenuMarkRead)}),
       .next_check = ImageLine("sms/ME.txt", "1\t1\t", true)},
      {.name = "sms: delete",
       .setup = {read_sms},
       .act = menu(1, kSmsMenuDelete),
       .check = ImageLine("sms/ME.txt", "1\t", false),
       .success = {"删除短消息成功"},
       .faults = {"delay:300", "silence:2", "bad-check:2", nullptr, "garbage:40", nullptr, "error:+CMGD"},
       .next = Then({read_sms, menu(2, kSmsMenuDelete)}),
       .next_check = ImageLine("sms/ME.txt", "2\t", false)},
      {.name = "vcard: contacts read",
       .setup = {},
       .act = Go("vcard/read=vcard"),
       .check = StoreHasPhoneRecord(kContactAddressBook, "张三"),
       .success = {"从手机读出共1/1个通讯录"},
       .faults = {"delay:300", "silence:3", "bad-check:3", "bad-crc:2", "garbage:40", "drop:150", "error:OBEX-GET"},
       .next = Go("vcard/read=vcard"),
       .next_check = StoreHasPhoneRecord(kContactAddressBook, "张三")},
      {.name = "vcard: contacts write",
       .setup = {Go("vcard/read=vcard")},
       .act = ToPhone("vcard", "Matrix Card 1"),
       .check = PhoneFolderHolds("files/telecom/pb", "Matrix Card 1"),
       .success = {"操作成功"},
       .faults = {"delay:300", "silence:3", "bad-check:3", "bad-crc:2", "garbage:40", "drop:150", "error:OBEX-PUT"},
       .next = Then({Go("vcard/read=vcard"), ToPhone("vcard", "Matrix Card 2")}),
       .next_check = PhoneFolderHolds("files/telecom/pb", "Matrix Card 2")},
      {.name = "vcard: phonebook read",
       .setup = {},
       .act = Go("vcard/read=phonebook"),
       .check = StoreHasPhoneRecord(kContactPhonebook, "Wang Wei"),
       .success = {"读出电话簿完成"},
       .faults = {"delay:300", "silence:4", "bad-check:3", nullptr, "garbage:40", nullptr, "error:+CPBR"},
       .next = Go("vcard/read=phonebook"),
       .next_check = StoreHasPhoneRecord(kContactPhonebook, "Wang Wei")},
      {.name = "vcard: phonebook write",
       .setup = {Go("vcard/read=phonebook")},
       .act = ToPhone("vcard", "Matrix Entry 1"),
       .check = PhoneFolderHolds("phonebook", "Matrix Entry 1"),
       .success = {"操作成功"},
       .faults = {"delay:300", "silence:2", "bad-check:2", nullptr, "garbage:40", nullptr, "error:+CPBW"},
       .next = Then({Go("vcard/read=phonebook"), ToPhone("vcard", "Matrix Entry 2")}),
       .next_check = PhoneFolderHolds("phonebook", "Matrix Entry 2")},
      {.name = "vcalendar: read",
       .setup = {},
       .act = Go("vcalendar/read=mobile"),
       .check = DocumentHas({"Meeting"}),
       .success = {"从手机读出共1/1条日程"},
       .faults = {"delay:300", "silence:3", "bad-check:3", "bad-crc:2", "garbage:40", "drop:150", "error:OBEX-GET"},
       .next = Go("vcalendar/read=mobile"),
       .next_check = DocumentHas({"Meeting"})},
      {.name = "vcalendar: write",
       .setup = {Go("vcalendar/read=mobile")},
       .act = ToPhone("vcalendar", "Matrix Event 1"),
       .check = PhoneFolderHolds("files/telecom/cal", "Matrix Event 1"),
       .success = {"操作成功"},
       .faults = {"delay:300", "silence:3", "bad-check:3", "bad-crc:2", "garbage:40", "drop:150", "error:OBEX-PUT"},
       .next = Then({Go("vcalendar/read=mobile"), ToPhone("vcalendar", "Matrix Event 2")}),
       .next_check = PhoneFolderHolds("files/telecom/cal", "Matrix Event 2")},
      {.name = "logo: picture send",
       .setup = {Local("logo", "pictures")},
       .act = SendMedia("logo", "pic.bmp"),
       .check = logo_sent,
       .success = {"保存图片成功"},
       .faults = {"delay:300", "silence:3", "bad-check:3", nullptr, "garbage:40", nullptr, "error:^SBNW"},
       .next = SendMedia("logo", "pic.bmp"),
       .next_check = logo_sent},
      {.name = "logo: picture read back",
       .setup = {connected},
       .act = Go("logo/refresh"),
       .check = logo_read,
       .success = {"读取图片成功"},
       .faults = {"delay:300", "silence:1", "bad-check:2", nullptr, "garbage:40", nullptr, "error:^SBNR"},
       .next = Go("logo/refresh"),
       .next_check = logo_read},
      {.name = "ringtone: send",
       .setup = {Local("ringtone", "tunes")},
       .act = SendMedia("ringtone", "tune.mid"),
       .check = tune_sent,
       .success = {"保存铃声成功"},
       .faults = {"delay:300", "silence:3", "bad-check:3", nullptr, "garbage:40", nullptr, "error:^SBNW"},
       .next = SendMedia("ringtone", "tune.mid"),
       .next_check = tune_sent},
      {.name = "ringtone: read back",
       .setup = {connected},
       .act = save_tune,
       .check = tune_saved,
       .success = {"保存铃声成功"},
       .faults = {"delay:300", "silence:1", "bad-check:2", nullptr, "garbage:40", nullptr, "error:^SBNR"},
       .next = save_tune,
       .next_check = tune_saved,
       .replaced = [](ProgramRig& rig) {
         return std::vector<std::pair<fs::path, fs::path>>{{rig.local() / "saved.mid", rig.image() / "objects/mid-0.mid"}};
       }},
      {.name = "ebook: add",
       .setup = {},
       .act = ebook_add,
       .check = ebook_check,
       .success = {"添加电子书成功"},
       .faults = {"delay:300", "silence:3", "bad-check:3", "bad-crc:2", "garbage:40", "drop:300", "error:OBEX-PUT"},
       .next = ebook_add,
       .next_check = ebook_check},
  };
}

// ------------------------------------------------------------------ one cell

struct CellResult {
  // "ok" means the effect is complete, "failed" that it is not and the user was told, "partial"
  // that a refused command left a gap the row allows. "FAULT" means that a rule of the matrix was
  // broken; it replaces any of the others and fails the test.
  std::string verdict;   // ok, failed, partial, n/a, FAULT
  std::string told;      // what the user was told
  std::string detail;    // for a FAULT: what went wrong
  // Stays 0 for a cell that was not run or whose rig or setup failed.
  double seconds = 0;
};

std::string Told(const ProgramRig& rig) {
  // A message box outranks the status text, and the last box is the one reported. An empty result
  // means the user was told nothing, which RunCell counts against an operation that failed.
  if (!rig.boxes().empty()) return "box 「" + rig.boxes().back() + "」";
  return rig.status().empty() ? "" : "status 「" + rig.status() + "」";
}

CellResult RunCell(const Row& row, int fault) {
  CellResult result;
  const char* argument = row.faults[fault];
  // Decided before a rig is started, so a column that does not apply costs no time.
  if (!argument) {
    result.verdict = "n/a";
    return result;
  }
  const auto started = std::chrono::steady_clock::now();
  // Each cell gets its own phone and folders, so damage done under one fault cannot reach the next
  // cell.
  ProgramRig rig("test-small", PrepareCommon);
  if (!rig.ok()) {
    result.verdict = "FAULT";
    result.detail = "the rig did not start";
    return result;
  }
  // The setup runs without a fault and only has to end. If it ends without its effect, that shows
  // later as a missing effect of the operation.
  for (const Act& step : row.setup)
    if (!step(rig)) {
      result.verdict = "FAULT";
      result.detail = "a setup step did not end";
      return result;
    }
  // Taken after the setup, so that files the setup itself writes or changes are not blamed on the
  // fault.
  const std::map<fs::path, std::string> before = rig.UserFiles();
  SetStatusText("");  // no text of the setup stays
  rig.phone().AddFault(argument);
  const bool ended = row.act(rig);
  std::vector<std::string> faults;
  if (!ended) faults.push_back("the command did not end (busy stays set)");
  const std::optional<std::string> missing = row.check(rig);
  // Kept now because the next operation will put its own texts in the place of these.
  const std::string told = Told(rig);
  result.told = told;
  // A box shown beside a success text cancels the claim, as the user has then been told of
  // something else.
  const bool success_text =
      rig.boxes().empty() && std::find(row.success.begin(), row.success.end(), rig.status()) != row.success.end();
  // The order of these tests matters. A complete effect is "ok" whatever was said, and a delay
  // excuses no failure. Silence is tested before the success texts: for a row whose success text
  // is empty, a blank status after a failure would match it and be reported as a false success.
  if (!missing) {
    result.verdict = "ok";
  } else if (fault == kDelay) {
    faults.push_back("a slow phone failed the operation: " + *missing);
  } else if (told.empty()) {
    faults.push_back("failed without a word: " + *missing);
  } else if (success_text && fault == kError && row.tolerates_refusal) {
    // Only a refused command in a row that allows it ends here. The gap is added to what was told,
    // so that the matrix shows it.
    result.verdict = "partial";
    result.told += " (" + *missing + ")";
  } else if (success_text) {
    faults.push_back("success reported on failure: " + *missing);
  } else {
    result.verdict = "failed";
  }

  // No file of the user's lost or cut short.
  std::map<fs::path, fs::path> replaceable;
  if (row.replaced)
    for (auto& [file, source] : row.replaced(rig)) replaceable[file] = source;
  // Has to be read before the next operation, which for a get or a save would replace a file cut
  // short with a whole one and hide the damage. Files that are new since the setup are not looked
  // at.
  const std::map<fs::path, std::string> after = rig.UserFiles();
  for (const auto& [path, bytes] : before) {
    auto now = after.find(path);
    if (now == after.end()) {
      faults.push_back(path.filename().string() + " was lost");
    } else if (now->second != bytes) {
      // A changed file passes only if it is listed as replaceable and equals its source byte for
      // byte. For get/big.bin that means the old text or all 5000 bytes; the first 2000 of them
      // would be a fault.
      auto source = replaceable.find(path);
      if (source == replaceable.end() || ProgramRig::Read(source->second) != now->second)
        faults.push_back(path.filename().string() + " was cut short or changed (" + std::to_string(now->second.size()) +
                         " bytes)");
    }
  }

  // The next operation, the fault gone, reconnects and succeeds.
  rig.phone().ClearFaults();
  // Tried even when the cell has already broken a rule, so one run shows both problems. The result
  // now depends on the program recovering by itself, since the rig is not restarted.
  if (!row.next(rig)) {
    faults.push_back("the next operation did not end");
  } else if (const std::optional<std::string> next_missing = row.next_check(rig)) {
    faults.push_back("the next operation failed: " + *next_missing + " — " + Told(rig));
  }
  // Covers the start of the rig, the setup and both operations, not just the time spent under the
  // fault.
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (!faults.empty()) {
    result.verdict = "FAULT";
    // All broken rules are kept, joined by semicolons, so the first does not hide the others.
    for (const std::string& fault_text : faults) result.detail += (result.detail.empty() ? "" : "; ") + fault_text;
  }
  return result;
}

// ------------------------------------------------------------------ the printed matrix

fs::path MatrixFolder() {
  const char* binary = std::getenv("PHONARIA_BINARY_DIR");
  // Without the variable the folder is made in the current directory.
  return fs::path(binary ? binary : ".") / "fault_matrix";
}

std::string Padded(std::string text, std::size_t width) {
  // The width is counted in bytes, which lines up the columns because row names, fault names and
  // verdicts are plain ASCII. A longer text is kept whole.
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string HeaderLines() {
  std::string header = Padded("operation", 26);
  for (const char* name : kFaultNames) header += " | " + Padded(name, 9);
  // Each column takes 12 characters, 3 for the separator and 9 for the name, so seven faults give
  // a rule of 26 + 84 = 110 dashes. A change to either width has to be made in the test's row line
  // too.
  return header + "\n" + std::string(26 + kFaults * 12, '-') + "\n";
}

// Writes the row's file and the whole matrix as far as its rows have run; returns the
// matrix text.
std::string WriteMatrix(std::size_t index, const std::string& row_line, const std::string& row_details) {
  fs::create_directories(MatrixFolder());
  char number[8];
  // The leading zero makes the order of the names the order of the rows: without it "10" would
  // sort before "2". Two digits keep this true for up to 100 rows.
  std::snprintf(number, sizeof number, "%02zu", index);
  // The stream is a temporary that is closed at the end of the statement, so the text is on disk
  // before the loop below reads it back.
  std::ofstream(MatrixFolder() / (std::string(number) + ".line")) << row_line;
  std::ofstream(MatrixFolder() / (std::string(number) + ".cells")) << row_details;
  std::ofstream(MatrixFolder() / "header") << HeaderLines();
  std::vector<fs::path> parts;
  for (const fs::directory_entry& entry : fs::directory_iterator(MatrixFolder())) parts.push_back(entry.path());
  // A directory iterator gives its entries in no set order, so they are sorted to put the rows in
  // sequence.
  std::sort(parts.begin(), parts.end());
  std::string lines = HeaderLines();
  std::string cells;
  for (const fs::path& part : parts) {
    // Skips the header file, which has no extension and whose lines are already in the text.
    if (part.extension() != ".line" && part.extension() != ".cells") continue;
    const std::string text = ProgramRig::Read(part).value_or("");
    (part.extension() == ".line" ? lines : cells) += text;
  }
  const std::string matrix = lines + "\nCells (what the user was told, seconds):\n" + cells;
  // Written again after each row, next to the folder of parts. Rows found in the folder from other
  // processes or earlier runs are included.
  std::ofstream(MatrixFolder().parent_path() / "fault_matrix.txt") << matrix;
  return matrix;
}

class FaultMatrix : public ::testing::TestWithParam<std::size_t> {};

TEST_P(FaultMatrix, EveryFaultEndsCleanlyAndTheNextOperationSucceeds) {
  const std::vector<Row> rows = Rows();
  // Refers into the local table, which therefore has to live until the end of the test.
  const Row& row = rows[GetParam()];
  std::string line = Padded(row.name, 26);
  std::string details;
  for (int fault = 0; fault < kFaults; ++fault) {
    const CellResult cell = RunCell(row, fault);
    line += " | " + Padded(cell.verdict, 9);
    // Needed for more than brevity: the argument of such a cell is a null pointer, and the text
    // below would append it to a string.
    if (cell.verdict == "n/a") continue;
    char seconds[16];
    std::snprintf(seconds, sizeof seconds, "%.1f s", cell.seconds);
    details += "  " + std::string(row.name) + " × " + row.faults[fault] + ": " + cell.verdict + " — " +
               (cell.told.empty() ? "(nothing)" : cell.told) + " — " + seconds +
               (cell.detail.empty() ? "" : "\n      FAULT: " + cell.detail) + "\n";
    // An expectation and not an assertion, so the remaining faults are still tried and the row is
    // still written when one cell fails.
    EXPECT_NE(cell.verdict, "FAULT") << row.name << " × " << row.faults[fault] << ": " << cell.detail;
  }
  line += "\n";
  std::cout << HeaderLines() << line << "\n" << details;
  // Called after the last cell, so a row's files hold all of its columns.
  const std::string matrix = WriteMatrix(GetParam(), line, details);
  std::cout << "\nThe matrix as far as its rows have run:\n" << matrix;
}

std::string RowName(const ::testing::TestParamInfo<std::size_t>& info) {
  std::string name = Rows()[info.param].name;
  // GoogleTest accepts only letters, digits and underscores in such a name. "info: clock set"
  // first becomes "info__clock_set", and merging the neighbouring underscores gives
  // "info_clock_set". Two rows must not end up with the same result, because test names have to be
  // unique.
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  name.erase(std::unique(name.begin(), name.end(), [](char a, char b) { return a == '_' && b == '_'; }), name.end());
  return name;
}

// The range follows the size of the table, so a new row becomes a test of its own without a change
// here.
INSTANTIATE_TEST_SUITE_P(Operations, FaultMatrix, ::testing::Range<std::size_t>(0, Rows().size()), RowName);

}  // namespace
}  // namespace phonaria::test
