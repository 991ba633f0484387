// The "objects" and "calendar" areas against phonesim: backups checked against the image
// byte for byte, the .ics read back by libical and python3-vobject, an update run that writes
// nothing, restores onto a blank phone read back, a refused slot, and models without them.
#include <gtest/gtest.h>

#include <libical/ical.h>

#include <memory>

#include "formats/calendar_entry.h"
#include "pages/backup/archive_verify.h"
#include "pages/backup/calendar_restore.h"
#include "pages/backup/objects_restore.h"
#include "tests/backup/backup_area_fixture.h"
#include "tests/formats-text/export_readback.h"

namespace phonaria {
namespace {

namespace fs = std::filesystem;
using test::FileText;

// A third entry of the phone's own form: a weekly repeat, an alarm 15 minutes ahead, text
// that is not ASCII.
std::string WeeklyEntry() {
  CalendarEntry entry;
  entry.description = "周会 Café";
  entry.category = 0;
  // 12 October 2009 is a Monday, one of the two repeat days set below, so the first occurrence
  // falls on a day of its own rule.
  entry.start = {2009, 10, 0, 12, 9, 0, 0, 0};
  entry.end = {2009, 10, 0, 12, 9, 30, 0, 0};
  entry.alarm = 1;
  entry.alarmLeadMinutes = 15;
  entry.repeat = 2;
  entry.weekdays[1] = entry.weekdays[3] = 1;  // Monday, Wednesday
  return entry.ToText();
}

// Runs as the set-up step handed to Start, so the entry is in the image before the first backup.
// It takes slot 3: demo-s55 then holds three entries, two without it. Binary mode keeps the line
// ends as ToText made them.
void AddWeeklyEntry(const fs::path& image) { std::ofstream(image / "files/telecom/cal/3.vcs", std::ios::binary) << WeeklyEntry(); }

// Freeing the calendar frees the events and alarms inside it, so the pointers walked below are
// borrowed and must not be freed one by one.
struct Free {
  void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};

// calendar.ics holds one event per entry, in slot order, with its text and alarm lead, by
// libical's parser and by python3-vobject.
void ExpectIcsOf(const std::string& ics, const std::map<std::string, std::string>& entries) {
  // The map runs in path order, which is slot order as long as slots have one digit; 10.vcs would
  // sort before 2.vcs. The n-th event is compared with the n-th entry, so that order matters.
  std::vector<CalendarEntry> parsed;
  for (const auto& [path, text] : entries) parsed.push_back(CalendarEntry::Parse(text));

  std::unique_ptr<icalcomponent, Free> calendar(icalparser_parse_string(ics.c_str()));
  ASSERT_TRUE(calendar);
  std::size_t n = 0;
  // The walk keeps its position inside the calendar component. Looking for an alarm below moves
  // the event's own position instead, so it does not disturb this loop.
  for (icalcomponent* event = icalcomponent_get_first_component(calendar.get(), ICAL_VEVENT_COMPONENT); event;
       event = icalcomponent_get_next_component(calendar.get(), ICAL_VEVENT_COMPONENT), ++n) {
    // Stops before parsed[n] is read past its end when the .ics holds too many events; the count
    // after the loop catches too few. An ASSERT here leaves only this helper, and the calling test
    // goes on.
    ASSERT_LT(n, parsed.size());
    SCOPED_TRACE("libical, entry " + std::to_string(n));
    EXPECT_EQ(icalcomponent_count_errors(event), 0);
    const char* description = icalcomponent_get_description(event);
    // libical gives null for an event without a description, which counts as equal to an entry
    // with empty text.
    EXPECT_EQ(description ? description : "", parsed[n].description);
    icalcomponent* alarm = icalcomponent_get_first_component(event, ICAL_VALARM_COMPONENT);
    EXPECT_EQ(alarm != nullptr, parsed[n].alarm == 1);
    if (alarm) {
      icalproperty* trigger = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
      ASSERT_TRUE(trigger);
      // A trigger before the start is a negative duration in seconds: a lead of 15 minutes must
      // read back as -900.
      EXPECT_EQ(icaldurationtype_as_int(icalproperty_get_trigger(trigger).duration), -60 * parsed[n].alarmLeadMinutes);
    }
  }
  EXPECT_EQ(n, parsed.size());

  const nlohmann::json read = test::ReadBack("ics", ics);
  ASSERT_TRUE(read.is_object());
  ASSERT_EQ(read["events"].size(), parsed.size());
  for (std::size_t i = 0; i < parsed.size(); ++i) {
    SCOPED_TRACE("vobject, entry " + std::to_string(i));
    const nlohmann::json& event = read["events"][i];
    EXPECT_EQ(event["description"], parsed[i].description);
    if (parsed[i].alarm == 1) {
      // Compares the whole list, so a second alarm or a further key in the alarm fails too. For
      // the weekly entry the trigger is again -900.
      EXPECT_EQ(event["alarms"], nlohmann::json::array({{{"action", "DISPLAY"},
                                                         {"trigger_seconds", -60 * parsed[i].alarmLeadMinutes}}}));
    } else {
      EXPECT_EQ(event["alarms"], nlohmann::json::array());
    }
    // The expected rule is fixed to the weekdays of WeeklyEntry. An image entry with repeat 2 on
    // other days would fail here, and the rule would then have to be built from its weekdays.
    if (parsed[i].repeat == 2) {
      EXPECT_EQ(event["rrule"], "FREQ=WEEKLY;BYDAY=MO,WE");
    }
  }
}

// Last-write times of the archive's files but its manifest.
std::map<std::string, fs::file_time_type> FileTimes(const std::string& archive) {
  // Keyed by full path, so comparing two of these maps shows files added or removed as well as
  // files rewritten, even when the bytes stayed the same.
  std::map<std::string, fs::file_time_type> times;
  for (const auto& entry : fs::recursive_directory_iterator(archive))
    if (entry.is_regular_file() && entry.path().filename() != kManifestFileName)
      times[entry.path().string()] = entry.last_write_time();
  return times;
}

class AreaTest : public test::BackupAreaTest {};

// The image is what the phone holds and the model is what the simulator answers as, so one image
// can be run under two models.
struct ImageModel {
  const char* image;
  const char* model;
};

class ObjectsAndCalendar : public test::BackupAreaTest, public ::testing::WithParamInterface<ImageModel> {};

TEST_P(ObjectsAndCalendar, HeldByteForByteWithTheirExportAndAnUpdateRunWritesNothing) {
  phonesim::Options options;
  options.model = GetParam().model;
  Start(GetParam().image, options, AddWeeklyEntry);
  // Decides only the outcome of the whole run. The objects and calendar areas must be complete
  // under either model, which the manifest checks below assert one by one.
  const bool files_area = options.model == "S55";
  const BackupResult first = Backup();
  // S35: no file system to back up, all the rest is there.
  ASSERT_EQ(first.outcome, files_area ? BackupOutcome::kComplete : BackupOutcome::kIncomplete);
  // The folder name ends in a separator: paths inside the archive are made by plain appending.
  const std::string& archive = first.archive_folder;
  const std::map<std::string, std::string> objects = test::ImageObjects(dir_ / "image");
  ASSERT_FALSE(objects.empty());
  EXPECT_EQ(test::ArchivedFiles(archive, "objects"), objects);
  const std::map<std::string, std::string> entries = test::ImageCalendar(dir_ / "image");
  // Keeps the comparisons below from passing on an empty calendar, and gives the event order in
  // the .ics at least two entries to get wrong.
  ASSERT_GE(entries.size(), 2u);
  // The prefix leaves out calendar.ics, which lies in the same area but is made by the backup and
  // has no counterpart in the image.
  EXPECT_EQ(test::ArchivedFiles(archive, "calendar", "calendar/entries/"), entries);
  ExpectIcsOf(FileText(archive + "calendar/calendar.ics"), entries);
  const std::optional<Manifest> manifest = ReadManifest(archive);
  ASSERT_TRUE(manifest);
  EXPECT_TRUE(manifest->areas.at("objects").complete);
  EXPECT_TRUE(manifest->areas.at("calendar").complete);
  EXPECT_TRUE(VerifyArchive(archive).Intact());

  // Taken after the first run is finished and checked, so a difference later can only come from
  // the second run. That run must also reuse the same folder, not start a new one.
  const auto before = FileTimes(archive);
  const BackupResult second = Backup();
  ASSERT_EQ(second.outcome, first.outcome);
  EXPECT_EQ(second.archive_folder, archive);
  EXPECT_EQ(second.files_read, 0);
  EXPECT_EQ(FileTimes(archive), before);
  EXPECT_TRUE(VerifyArchive(archive).Intact());
}

INSTANTIATE_TEST_SUITE_P(Shipped, ObjectsAndCalendar,
                         ::testing::Values(ImageModel{"demo-s55", "S55"}, ImageModel{"test-small", "S55"},
                                           ImageModel{"demo-s55", "S35"}),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores and must
                           // differ within the suite. The model is part of the name because
                           // demo-s55 appears twice: demo_s55_S55 and demo_s55_S35.
                           std::string name = std::string(info.param.image) + "_" + info.param.model;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

TEST_F(AreaTest, ASlotEmptiedOnThePhoneLeavesTheArchive) {
  Start("demo-s55");
  const BackupResult first = Backup();
  ASSERT_EQ(first.outcome, BackupOutcome::kComplete);
  // Shows that the file was there, so its absence after the second run means it was removed.
  ASSERT_TRUE(fs::exists(first.archive_folder + "objects/bitmap-3.bmp"));
  // Writing no value empties the slot. The calendar entry is deleted as a file instead, by its
  // bare name, so the folder must be changed first.
  ASSERT_TRUE(link_.WriteBitmapObject(3, std::nullopt, {}));
  ASSERT_TRUE(link_.ChangeFolder("\\telecom\\cal", false));
  ASSERT_TRUE(link_.DeleteFile("2.vcs"));
  ASSERT_EQ(Backup().outcome, BackupOutcome::kComplete);
  EXPECT_FALSE(fs::exists(first.archive_folder + "objects/bitmap-3.bmp"));
  EXPECT_FALSE(fs::exists(first.archive_folder + "calendar/entries/2.vcs"));
  std::map<std::string, std::string> left = test::ImageCalendar(dir_ / "image");
  // Erasing an absent key does nothing, so the expected map is right whether or not the deletion
  // has already reached the image folder.
  left.erase("calendar/entries/2.vcs");
  EXPECT_EQ(test::ArchivedFiles(first.archive_folder, "calendar", "calendar/entries/"), left);
  EXPECT_TRUE(VerifyArchive(first.archive_folder).Intact());
}

class RestoreOntoBlank : public test::BackupAreaTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RestoreOntoBlank, WritesEverySlotAndEntryBack) {
  phonesim::Options options;
  options.model = GetParam();
  Start("demo-s55", options, AddWeeklyEntry);
  const BackupResult done = Backup();
  // Only the folder is checked, not the outcome, because a run as S35 ends incomplete for lack of
  // a file system.
  ASSERT_NE(done.archive_folder, "");
  const std::string archive = done.archive_folder;
  const std::optional<Manifest> manifest = ReadManifest(archive);
  ASSERT_TRUE(manifest);
  const std::map<std::string, std::string> objects = test::ArchivedFiles(archive, "objects");
  const std::map<std::string, std::string> entries = test::ArchivedFiles(archive, "calendar", "calendar/entries/");
  // Three picture slots and one melody slot; the three calendar entries are the image's two and
  // the added one.
  ASSERT_EQ(objects.size(), 4u);
  ASSERT_EQ(entries.size(), 3u);

  Restart(BlankImage(), options);
  // The blank phone's screen-saver slot holds a picture of its own.
  const std::vector<std::uint8_t> own(200, 0x42);
  // Gives one slot something to lose: the plan must say that slot 2 replaces 200 bytes, while the
  // other items replace nothing.
  ASSERT_TRUE(link_.WriteBitmapObject(2, own, {}));
  RestoreSession session{link_, archive, *manifest, nullptr};

  ObjectsRestore objects_restore;
  const RestorePlan object_plan = objects_restore.Plan(session);
  ASSERT_TRUE(object_plan.supported);
  ASSERT_EQ(object_plan.items.size(), 4u);
  for (const RestoreItem& item : object_plan.items) {
    SCOPED_TRACE(item.what);
    // The space after the 2 keeps a slot such as 20 from matching.
    EXPECT_EQ(item.replaces, item.what.starts_with("picture slot 2 ") ? "picture slot 2 (200 bytes)" : "");
  }
  EXPECT_EQ(object_plan.items[0].what, "picture slot 0 (1086 bytes)");
  const RestoreAreaResult objects_done = objects_restore.Run(session, object_plan);
  EXPECT_EQ(objects_done.outcome, RestoreAreaOutcome::kComplete);
  EXPECT_EQ(objects_done.written.size(), 4u);
  EXPECT_TRUE(objects_done.refused.empty());
  for (const auto& [path, bytes] : objects) {
    SCOPED_TRACE(path);
    // The slot digit stands just before the four characters of the extension: objects/bitmap-3.bmp
    // gives '3' - '0' = 3. This holds for one-digit slots only.
    const int slot = path[path.size() - 5] - '0';
    const auto now = path.find("bitmap") != std::string::npos ? link_.ReadBitmapObject(slot, 1 << 20)
                                                                : link_.ReadMelodyObject(slot);
    ASSERT_TRUE(now);
    EXPECT_EQ(std::string(now->begin(), now->end()), bytes);
  }

  CalendarRestore calendar_restore;
  const RestorePlan calendar_plan = calendar_restore.Plan(session);
  ASSERT_TRUE(calendar_plan.supported);
  ASSERT_EQ(calendar_plan.items.size(), 3u);
  for (const RestoreItem& item : calendar_plan.items) EXPECT_EQ(item.replaces, "") << item.what;
  const RestoreAreaResult calendar_done = calendar_restore.Run(session, calendar_plan);
  EXPECT_EQ(calendar_done.outcome, RestoreAreaOutcome::kComplete);
  EXPECT_EQ(calendar_done.written.size(), 3u);
  for (const auto& [path, bytes] : entries) {
    SCOPED_TRACE(path);
    const int slot = path[path.size() - 5] - '0';
    // An entry is read back either by slot or as a file of the calendar folder; both ways must
    // give the archived bytes.
    if (link_.ExtensionDisabled) {
      const PhoneLink::CalendarSlot now = link_.ReadCalendarSlot(slot);
      EXPECT_EQ(now.text, bytes);
    } else {
      ASSERT_TRUE(link_.ChangeFolder("\\telecom\\cal", false));
      const auto now = link_.GetFile(std::to_string(slot) + ".vcs", 1 << 20);
      ASSERT_TRUE(now);
      EXPECT_EQ(std::string(now->begin(), now->end()), bytes);
    }
  }
  // The plan now names what the phone holds.
  EXPECT_EQ(calendar_restore.Plan(session).items.back().replaces, calendar_plan.items.back().what);
}

INSTANTIATE_TEST_SUITE_P(Models, RestoreOntoBlank, ::testing::Values("S55", "S35"));

TEST_F(AreaTest, ASlotThePhoneRefusesIsListed) {
  Start("demo-s55");
  const BackupResult done = Backup();
  ASSERT_EQ(done.outcome, BackupOutcome::kComplete);
  const std::optional<Manifest> manifest = ReadManifest(done.archive_folder);
  ASSERT_TRUE(manifest);
  phonesim::Options options;
  // The first fault hits the write of picture slot 2 alone, the second every OBEX put, so one
  // restore fails in part and the other as a whole. The backup was made before the restart,
  // without faults.
  options.faults = {"error:^SBNW=\"bmp\",2", "error:OBEX-PUT"};
  Restart(BlankImage(), options);
  RestoreSession session{link_, done.archive_folder, *manifest, nullptr};
  ObjectsRestore objects;
  const RestoreAreaResult objects_done = objects.Run(session, objects.Plan(session));
  EXPECT_EQ(objects_done.outcome, RestoreAreaOutcome::kRefused);
  EXPECT_EQ(objects_done.refused, std::vector<std::string>{"picture slot 2 (126 bytes): the phone refused it"});
  // Slot 3 and the melody come after the refused slot 2, so a refusal must not end the run.
  EXPECT_EQ(objects_done.written,
            (std::vector<std::string>{"picture slot 0 (1086 bytes)", "picture slot 3 (126 bytes)", "melody slot 0 (69 bytes)"}));
  CalendarRestore calendar;
  const RestoreAreaResult calendar_done = calendar.Run(session, calendar.Plan(session));
  EXPECT_EQ(calendar_done.outcome, RestoreAreaOutcome::kRefused);
  EXPECT_TRUE(calendar_done.written.empty());
  ASSERT_EQ(calendar_done.refused.size(), 2u);
  // Start and end are checked separately, which leaves the byte count in the middle open.
  EXPECT_EQ(calendar_done.refused[0].rfind("calendar entry 1 (", 0), 0u);
  EXPECT_TRUE(calendar_done.refused[0].ends_with("): the phone refused it"));
}

TEST_F(AreaTest, AModemHasNeitherAndCompletesEmpty) {
  phonesim::Options options;
  options.model = "MODEM";
  Start("test-small", options);
  const BackupResult done = Backup();
  ASSERT_FALSE(done.archive_folder.empty());
  const std::optional<Manifest> manifest = ReadManifest(done.archive_folder);
  ASSERT_TRUE(manifest);
  for (const char* area : {"objects", "calendar", "pictures", "ringtones"}) {
    // An area the model lacks still needs its manifest entry, marked complete with no files; at()
    // throws if the entry is missing.
    EXPECT_TRUE(manifest->areas.at(area).complete) << area;
    EXPECT_TRUE(test::ArchivedFiles(done.archive_folder, area).empty()) << area;
  }
  RestoreSession session{link_, done.archive_folder, *manifest, nullptr};
  const RestorePlan objects = ObjectsRestore().Plan(session);
  EXPECT_FALSE(objects.supported);
  EXPECT_EQ(objects.skipped_because, "this model has no picture and ringtone slots");
  const RestorePlan calendar = CalendarRestore().Plan(session);
  EXPECT_FALSE(calendar.supported);
  EXPECT_EQ(calendar.skipped_because, "this model has no calendar");
}

}  // namespace
}  // namespace phonaria
