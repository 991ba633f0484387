// The web galleries against a local stand-in for every site: one GBK fixture page per site
// and source (tests/fixtures/galleries/, named after the request), pictures and tunes made
// up for any other address, one file cut short, and a test's own answers for the addresses
// it names. The settings point every site at it.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string_view>
#include <thread>

#include "app/settings/settings.h"
#include "app/util/download.h"
#include "pages/media/gallery_download.h"
#include "pages/media/gallery_fetch.h"
#include "pages/media/gallery_listing.h"
#include "pages/media/gallery_sources.h"
#include "pages/pictures/pictures_view.h"
#include "pages/ringtones/ringtone_view.h"
#include "tests/support/unanswered_port.h"

namespace phonaria {
namespace {

namespace fs = std::filesystem;

// The path is fixed when the test is built, so the tests find their fixtures from any working
// directory.
const fs::path kFixtures = fs::path(PHONARIA_TEST_SOURCE_DIR) / "tests/fixtures/galleries";

// The fixtures are GBK, so their bytes are read without conversion. A file that cannot be opened
// gives an empty string.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The fixture of a request: its path without the first "/", then "_" and each query value
// in order (the keys left out), each character other than a letter, a digit, "." and "-"
// made "_", then ".html".
std::string FixtureName(const std::string& target) {
  // For example "/cgi-bin/sms/logo_list.cgi?cqtype=0&page=1&fid=7" becomes
  // "cgi-bin_sms_logo_list.cgi_0_1_7.html": the slashes turn into "_" and the three values follow
  // without their keys.
  const std::size_t query = target.find('?');
  std::string raw = target.substr(1, query == std::string::npos ? std::string::npos : query - 1);
  if (query != std::string::npos) {
    std::string_view rest = std::string_view(target).substr(query + 1);
    while (!rest.empty()) {
      const std::string_view pair = rest.substr(0, rest.find('&'));
      const std::size_t equals = pair.find('=');
      // The separator is added for a pair without "=" too, so such a pair still leaves its mark in
      // the name.
      raw += '_';
      if (equals != std::string_view::npos) raw += pair.substr(equals + 1);
      // The extra 1 steps over the "&". The last pair has none, and std::min keeps the step within
      // what is left, as removing more than that is undefined.
      rest.remove_prefix(std::min(rest.size(), pair.size() + 1));
    }
  }
  std::string name;
  // The cast is needed because isalnum is undefined for the negative values a plain char may hold.
  for (char c : raw) name += (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-') ? c : '_';
  return name + ".html";
}

// Serve() runs on the server's threads while the test body sets routes and asks what was
// requested, so requested_ and routes_ are used under mutex_. The port is set before the server
// thread starts and is only read afterwards.
class GallerySites : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { Serve(req, res); });
    // Binding comes before the thread starts, so Base() already knows the port when the settings
    // are written.
    port_ = server_.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Waits up to five seconds, 500 times 10 ms, for the server to run before a test sends its
    // first request.
    for (int i = 0; i < 500 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    dir_ = fs::temp_directory_path() / ("gallery-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ASSERT_TRUE(Settings::Global().Open((dir_ / "settings.ini").string()));
    // The keys Site1 to Site6 all get the same address, so the sites are told apart by path and
    // query alone.
    for (int site = 1; site <= 6; ++site) Settings::Global().SetString("Gallery", "Site" + std::to_string(site), Base());
  }
  // The server has to stop first, because listen_after_bind() returns only then and the join would
  // otherwise wait for ever. The global settings outlive the test, so they are moved to a file
  // without this test's addresses before the folder goes.
  void TearDown() override {
    server_.stop();
    thread_.join();
    Settings::Global().Open((dir_ / "unused.ini").string());
    fs::remove_all(dir_);
  }

  // The first match wins: a test's own answer, a fixture page, the cut picture, any other picture,
  // a tune, and at last 404. The cut picture has to come before the general ".gif" branch, which
  // would otherwise answer it in full.
  void Serve(const httplib::Request& req, httplib::Response& res) {
    std::function<void(httplib::Response&)> route;
    {
      std::lock_guard lock(mutex_);
      // Noted before an answer is chosen, so a request that ends in 404 counts as requested as
      // well.
      requested_.insert(req.target);
      // The answer is copied out so that it runs after the lock is released.
      if (const auto found = routes_.find(req.target); found != routes_.end()) route = found->second;
    }
    if (route) return route(res);
    const std::string name = FixtureName(req.target);
    if (fs::is_regular_file(kFixtures / name)) {
      std::string page = ReadFile(kFixtures / name);
      // The port is known only at run time, so fixtures write {{BASE}} for the server's address; 8
      // is the length of that mark.
      for (std::size_t at; (at = page.find("{{BASE}}")) != std::string::npos;) page.replace(at, 8, Base());
      res.set_content(page, "text/html");
    } else if (req.path.ends_with("cut.gif")) {
      // The connection drops after part of the announced length.
      res.set_content_provider(1000, "image/gif", [](size_t offset, size_t, httplib::DataSink& sink) {
        // The first call sends 6 of the 1000 announced bytes. The next one starts at offset 6 and
        // returns false, which breaks off the response.
        if (offset > 0) return false;
        sink.write("GIF89a", 6);
        return true;
      });
    } else if (req.path.ends_with(".gif")) {
      // The body repeats the request path, so a saved file shows which address it came from and
      // its size can be worked out.
      res.set_content("GIF89a" + req.path, "image/gif");
    } else if (req.path.ends_with(".mid") || req.path.ends_with(".midi")) {
      // The explicit length keeps the zero bytes, at which a plain literal would end.
      res.set_content(std::string("MThd\0\0\0\6", 8) + req.path, "audio/midi");
    } else {
      res.status = 404;
    }
  }
  // Answers the request target `target` (path and query) with `answer`.
  void Route(const std::string& target, std::function<void(httplib::Response&)> answer) {
    std::lock_guard lock(mutex_);
    routes_[target] = std::move(answer);
  }
  void Redirect(const std::string& target, const std::string& location) {
    // The location is copied into the answer because the answer runs long after this call has
    // returned.
    Route(target, [location](httplib::Response& res) { res.set_redirect(location); });
  }
  // The target must be given exactly as it was sent, with its query and its percent escapes.
  bool Requested(const std::string& target) {
    std::lock_guard lock(mutex_);
    return requested_.count(target) != 0;
  }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  fs::path dir_;
  std::mutex mutex_;
  std::set<std::string> requested_;
  std::map<std::string, std::function<void(httplib::Response&)>> routes_;
};

std::vector<std::string> PicturePaths(const PictureListing& listing) {
  std::vector<std::string> paths;
  for (const PictureItem& item : listing.items) paths.push_back(item.path);
  return paths;
}

// The first entry has a Chinese file name, the second leaves the mail address empty, and the piece
// "[a,b]" has too few commas to be an entry, which ends the list at three.
TEST_F(GallerySites, MakersListingGivesItsEntriesUntilOneDoesNotMatch) {
  std::optional<PictureListing> listing = FetchGalleryPage(1, 0);
  ASSERT_TRUE(listing);
  ASSERT_EQ(listing->items.size(), 3u);  // "[a,b]" ends the list
  const PictureItem& plain = listing->items[1];
  EXPECT_EQ(plain.title, "a");
  EXPECT_EQ(plain.path, "b.gif");
  EXPECT_EQ(plain.author, "c");
  EXPECT_EQ(plain.email, "");
  EXPECT_EQ(plain.note, "e");
  // The total is the number the footer states, not a count of the entries: 5 here, with 3 entries
  // on the page.
  EXPECT_EQ(listing->footer.total, 5);
  EXPECT_EQ(listing->footer.pages, 2);
  // A later page reads no footer.
  std::optional<PictureListing> second = FetchGalleryPage(1, 2);
  ASSERT_TRUE(second);
  EXPECT_EQ(PicturePaths(*second), std::vector<std::string>{"second.gif"});
  EXPECT_FALSE(second->footer.pages);

  // The Chinese file name is requested with its GBK bytes escaped.
  const PictureRow row = *PictureSourceRow(1);
  const std::optional<std::string> address = PictureAddress(row, listing->items[0]);
  ASSERT_TRUE(address);
  EXPECT_EQ(*address, Base() + "/vextra/logo/%D0%C7%BF%D5.gif");
  // The address is fetched as well as compared, to show that the escapes reach the server
  // unchanged.
  ASSERT_TRUE(FetchUrl(*address));
  EXPECT_TRUE(Requested("/vextra/logo/%D0%C7%BF%D5.gif"));
}

// A row is a line of the source table and not a site number: rows 17 and 18, for instance, are two
// categories that ask the same script with a different fid. Page 0 stands for opening a category,
// which is when the footer's counts are read.
TEST_F(GallerySites, EverySiteGivesItsPathsAndCounts) {
  struct Case {
    int row;
    std::vector<std::string> paths;
    std::optional<int> total, pages;
  };
  // An empty count means that the page does not state it, which is not the same as a count of 0.
  const Case cases[] = {
      {2, {"s2a.gif", "s2b.gif"}, 25, 3},
      {3, {}, std::nullopt, std::nullopt},  // no "最后一页": nothing, images or not
      {8, {"s3a.gif", "s3b.gif"}, std::nullopt, 4},
      {15, {"s4a.gif", "s4b.gif"}, std::nullopt, kMaxGalleryPages},  // a huge footer number is capped
      {16, {"s5a.gif", "sub/s5b.gif"}, 12, 2},
      {17, {"s6a.gif", "s6b.gif"}, 5, 3},
  };
  for (const Case& c : cases) {
    std::optional<PictureListing> listing = FetchGalleryPage(c.row, 0);
    ASSERT_TRUE(listing) << c.row;
    EXPECT_EQ(PicturePaths(*listing), c.paths) << c.row;
    EXPECT_EQ(listing->footer.total, c.total) << c.row;
    EXPECT_EQ(listing->footer.pages, c.pages) << c.row;
  }
  // Every picture's address is below its row's base, the elsewhere-hosted one included.
  const PictureRow five = *PictureSourceRow(16);
  // The path keeps its subfolder, so "sub/s5b.gif" is added whole to the row's base.
  EXPECT_EQ(PictureAddress(five, FetchGalleryPage(16, 1)->items[1]), Base() + "/images/modpic/sub/s5b.gif");
  // A page that cannot be downloaded fails the read.
  EXPECT_FALSE(FetchGalleryPage(17, 2));
}

// Numbers, names and addresses are gathered in three parallel lists, so one comparison covers both
// their values and their order.
TEST_F(GallerySites, EveryRingtoneSourceGivesItsTunesAndAddresses) {
  struct Case {
    int source;
    std::vector<std::string> numbers, names, addresses;
    std::optional<int> total, pages;
  };
  const std::string b = Base();
  // The first source shows the name in the number's place as well, and its address comes from a
  // separate file name: the tune "A.B" is found at x.mid.
  const Case cases[] = {
      {1, {"春天", "A.B"}, {"春天", "A.B"}, {b + "/vextra/ringtone/%B4%BA%CC%EC.mid", b + "/vextra/ringtone/x.mid"}, 2, 1},
      // The header row is skipped.
      {2, {"2001", "2002"}, {"Song A", "Song B"}, {b + "/sms/midi/2001.mid", b + "/sms/midi/2002.mid"}, 8, 2},
      // The number keeps its blanks, the file name not; the addresses end in "i".
      {3, {" 3001 ", "3002"}, {"Song C", "Song C2"}, {b + "/i/midi/2/3001.midi", b + "/i/midi/2/3002.midi"}, std::nullopt, 2},
      {4, {"4001", "4002"}, {"Song D", "Song E"}, {b + "/ring/4001.mid", b + "/ring/4002.mid"}, 6, 2},
  };
  for (const Case& c : cases) {
    std::optional<RingtoneListing> listing = FetchRingtonePage(c.source, 0);
    ASSERT_TRUE(listing) << c.source;
    std::vector<std::string> numbers, names, addresses;
    for (const RingtoneItem& item : listing->items) {
      numbers.push_back(item.number);
      names.push_back(item.name);
      // A refused address becomes "none", so it shows up as a mismatch in the comparison and an
      // empty optional is not dereferenced.
      addresses.push_back(RingtoneAddress(c.source, item).value_or("none"));
    }
    EXPECT_EQ(numbers, c.numbers) << c.source;
    EXPECT_EQ(names, c.names) << c.source;
    EXPECT_EQ(addresses, c.addresses) << c.source;
    EXPECT_EQ(listing->footer.total, c.total) << c.source;
    EXPECT_EQ(listing->footer.pages, c.pages) << c.source;
  }
  const RingtoneItem maker = FetchRingtonePage(1, 0)->items[0];
  EXPECT_EQ(maker.author, "作者甲");
  EXPECT_EQ(maker.email, "jia@mail.example");
  EXPECT_EQ(maker.note, "好听");
}

// The files of a picture listing as a bulk download takes them.
std::vector<GalleryFile> FilesOf(int row, const PictureListing& listing) {
  // Name and address may each be empty for an entry that cannot be used. Such an entry is passed
  // on all the same, so that the download counts it as an error and does not lose it silently.
  std::vector<GalleryFile> files;
  for (const PictureItem& item : listing.items)
    files.push_back({PictureDownloadName(item), PictureAddress(*PictureSourceRow(row), item)});
  return files;
}

// A whole category's reader of the pages of picture row `row`.
std::function<std::optional<GalleryPage>(int)> ReadPagesOf(int row) {
  // The row is captured by value because the plan keeps the reader after this function has
  // returned. An empty result tells the download that the page failed; the listing's size goes
  // along because it counts towards the byte budget.
  return [row](int page) -> std::optional<GalleryPage> {
    std::optional<PictureListing> listing = FetchGalleryPage(row, page);
    if (!listing) return std::nullopt;
    return GalleryPage{FilesOf(row, *listing), listing->bytes};
  };
}

// Page 1 lists two pictures, page 2 has no fixture and fails, and page 3 lists one. The failed
// page is passed over without counting as an error, so the run ends with three files and no
// errors.
TEST_F(GallerySites, WholeCategorySkipsAPageThatFailsAndARerunIgnoresEverything) {
  BulkDownloadPlan plan;
  plan.unit = "张";
  plan.folder = (dir_ / "down" / "119911-西门子-标准待机图").string() + "/";
  plan.whole_category = true;
  // The number of pages comes from the footer, which only the read of page 0 delivers.
  plan.pages = FetchGalleryPage(17, 0)->footer.pages.value_or(0);
  ASSERT_EQ(plan.pages, 3);
  plan.read_page = ReadPagesOf(17);
  std::vector<std::string> steps;
  BulkDownloadReport report;
  report.step = [&](int position, const std::string& progress, const std::string& totals) {
    steps.push_back(std::to_string(position) + " " + progress + " " + totals);
  };
  DownloadCounts counts = RunBulkDownload(plan, report);
  EXPECT_EQ(counts.downloaded, 3);
  EXPECT_EQ(counts.errors, 0);
  // The failed page 2 still reports a step, with the totals unchanged. The percentage is rounded
  // down, so two of three pages give 66.
  EXPECT_EQ(steps, (std::vector<std::string>{"1 已完成 33% 1/3页 总计2张(下载:2 忽略:0 错误:0)",
                                             "2 已完成 66% 2/3页 总计2张(下载:2 忽略:0 错误:0)",
                                             "3 已完成 100% 3/3页 总计3张(下载:3 忽略:0 错误:0)"}));
  for (const char* name : {"s6a.gif", "s6b.gif", "s6e.gif"})
    EXPECT_EQ(ReadFile(plan.folder + name), std::string("GIF89a/collect/logo/") + name);

  // The plan is unchanged and its folder now holds the three files, so each is found there and
  // ignored. This run adds to steps too, which does no harm as they have been compared already.
  counts = RunBulkDownload(plan, report);
  EXPECT_EQ(counts.ignored, 3);
  EXPECT_EQ(counts.downloaded + counts.errors, 0);
  EXPECT_EQ(TotalsText(counts, "张"), "总计3张(下载:0 忽略:3 错误:0)");
}

// The listing has four entries: one good picture, one cut short and two whose paths try to leave
// the folder. The last three must each count as an error without stopping the job.
TEST_F(GallerySites, PageDownloadKeepsHostileNamesInsideAndLeavesNothingOfACutFile) {
  std::optional<PictureListing> listing = FetchGalleryPage(18, 0);
  ASSERT_TRUE(listing);
  ASSERT_EQ(listing->items.size(), 4u);
  BulkDownloadPlan plan;
  plan.unit = "张";
  plan.folder = (dir_ / "down" / "site").string() + "/";
  plan.page_files = FilesOf(18, *listing);
  int cancelled_asked = 0;
  BulkDownloadReport report;
  // The comma counts the question and then answers false, so the job goes on.
  report.cancelled = [&] { return ++cancelled_asked, false; };
  const DownloadCounts counts = RunBulkDownload(plan, report);
  // The escaping and climbing paths are never requested; the cut file is an error.
  EXPECT_EQ(counts.downloaded, 1);
  EXPECT_EQ(counts.errors, 3);
  // The question is put once for each file, including those that are refused without a request.
  EXPECT_EQ(cancelled_asked, 4);
  std::vector<std::string> left;
  // The walk goes into subfolders as well, so a partial file left at any depth would show.
  for (const auto& entry : fs::recursive_directory_iterator(dir_ / "down" / "site")) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"ok6.gif"});
  EXPECT_FALSE(Requested("/collect/logo/..%2F..%2Fescape.gif"));
  EXPECT_TRUE(Requested("/collect/logo/cut.gif"));
  // The job's folder lies two levels below dir_, so this is where a name that climbs twice with
  // "../" would end up.
  EXPECT_FALSE(fs::exists(dir_ / "escape.gif"));
  EXPECT_FALSE(fs::exists(dir_ / "up.gif"));

  // The dialog's cancel stops before the next file.
  report.cancelled = [] { return true; };
  // The file ok6.gif is still in the folder, so a run that did not stop would at least count it as
  // ignored.
  EXPECT_EQ(RunBulkDownload(plan, report).downloaded + RunBulkDownload(plan, report).ignored, 0);
}

// The folder's files, names only, sorted; none when it is missing.
std::vector<std::string> FilesIn(const fs::path& folder) {
  // With an error code the iterator of a missing folder is simply empty and does not throw. The
  // names are sorted because a directory has no fixed order.
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Host and port are tested apart: one redirect keeps the port and changes the host name, another
// keeps the host and changes the port. Both have to be refused, for listings and for pictures
// alike, while a move within the site is followed.
TEST_F(GallerySites, RedirectsOfListingsAndPicturesAreFollowedWithinTheSiteOnly) {
  // Takes the place of another service on the same machine, which must not have been contacted by
  // the end.
  test::UnansweredPort service;
  ASSERT_GT(service.port(), 0);
  // This names the test's own server under another host name, so a redirect that was followed
  // would be recorded there and fail the checks below.
  const std::string elsewhere = "http://localhost:" + std::to_string(port_);
  const std::string internal = "http://127.0.0.1:" + std::to_string(service.port());
  // A listing moved within the site is read; one that leads to another host or to the
  // service on another port is not.
  Redirect("/cgi-bin/sms/logo_list.cgi?cqtype=0&page=1&fid=7", "/cgi-bin/sms/logo_list.cgi?cqtype=0&page=3&fid=7");
  Redirect("/cgi-bin/sms/logo_list.cgi?cqtype=0&page=1&fid=14", internal + "/status");
  Redirect("/index2.php?inc=2&type=30&order_by=Sum&page=1", elsewhere + "/elsewhere-listing");
  std::optional<PictureListing> moved = FetchGalleryPage(17, 1);
  ASSERT_TRUE(moved);
  // The picture s6e.gif is what page 3 lists, so the redirect from page 1 was followed.
  EXPECT_EQ(PicturePaths(*moved), std::vector<std::string>{"s6e.gif"});
  EXPECT_FALSE(FetchGalleryPage(18, 1));
  EXPECT_FALSE(FetchGalleryPage(16, 1));

  // The same for the pictures of a page's download.
  Redirect("/collect/logo/moved.gif", "/collect/logo/s6a.gif");
  Redirect("/collect/logo/internal.gif", internal + "/status.gif");
  Redirect("/collect/logo/other.gif", elsewhere + "/collect/logo/elsewhere.gif");
  BulkDownloadPlan plan;
  plan.unit = "张";
  plan.folder = (dir_ / "down" / "site").string() + "/";
  for (const char* name : {"moved.gif", "internal.gif", "other.gif"})
    plan.page_files.push_back({name, Base() + "/collect/logo/" + name});
  const DownloadCounts counts = RunBulkDownload(plan, {});
  EXPECT_EQ(counts.downloaded, 1);
  EXPECT_EQ(counts.errors, 2);
  EXPECT_EQ(FilesIn(plan.folder), std::vector<std::string>{"moved.gif"});
  // The file keeps the name from the listing, while its bytes come from the address the redirect
  // led to.
  EXPECT_EQ(ReadFile(plan.folder + "moved.gif"), "GIF89a/collect/logo/s6a.gif");
  EXPECT_FALSE(Requested("/elsewhere-listing"));
  EXPECT_FALSE(Requested("/collect/logo/elsewhere.gif"));
  EXPECT_FALSE(service.Contacted());
}

// The file's content decides, and neither the announced type nor the name: status.gif is announced
// as image/gif but holds JSON, and tune.bmp has a picture's name but MIDI bytes. Both count as
// errors and leave no file.
TEST_F(GallerySites, APictureIsSavedOnlyWhenItsBytesAreAPicture) {
  Route("/collect/logo/status.gif", [](httplib::Response& res) { res.set_content("{\"ok\":true}", "image/gif"); });
  BulkDownloadPlan plan;
  plan.unit = "张";
  plan.folder = (dir_ / "down" / "pictures").string() + "/";
  plan.page_files = {{"a.gif", Base() + "/collect/logo/a.gif"},
                     {"status.gif", Base() + "/collect/logo/status.gif"},
                     {"tune.bmp", Base() + "/ring/4001.mid"}};
  const DownloadCounts counts = RunBulkDownload(plan, {});
  EXPECT_EQ(counts.downloaded, 1);
  EXPECT_EQ(counts.errors, 2);
  EXPECT_EQ(FilesIn(plan.folder), std::vector<std::string>{"a.gif"});
}

// The reverse of the pictures' test: with the media set to tunes, a valid GIF is refused although
// it is asked for as b.mid.
TEST_F(GallerySites, ATuneIsSavedOnlyWhenItIsMidi) {
  BulkDownloadPlan plan;
  plan.unit = "首";
  plan.folder = (dir_ / "down" / "tunes").string() + "/";
  plan.media = GalleryMedia::kTunes;
  plan.page_files = {{"a.mid", Base() + "/ring/4001.mid"}, {"b.mid", Base() + "/collect/logo/s6a.gif"}};
  const DownloadCounts counts = RunBulkDownload(plan, {});
  EXPECT_EQ(counts.downloaded, 1);
  EXPECT_EQ(counts.errors, 1);
  EXPECT_EQ(FilesIn(plan.folder), std::vector<std::string>{"a.mid"});
}

TEST(GalleryDownload, TheKindsAGalleryKeeps) {
  // This makes 26 bytes, two letters and 24 zeros. The case with "BM" alone shows that the two
  // letters are not enough for a bitmap.
  const std::string bmp = "BM" + std::string(24, '\0');
  const std::string png("\x89PNG\r\n\x1A\n", 8);
  // The eight bytes with the MThd mark and a length of 6 are followed by those 6 bytes, which
  // completes the header of a MIDI file.
  const std::string midi = std::string("MThd\0\0\0\6", 8) + std::string(6, '\0');
  const std::string wav = "RIFF\0\0\0\0WAVE";
  struct Case {
    std::string bytes;
    bool picture, tune;
  };
  const Case cases[] = {
      {"GIF89a", true, false}, {bmp, true, false},   {png, true, false},       {midi, false, true},
      {wav, false, false},     {"BM", false, false}, {"<html>", false, false}, {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsGalleryMedia(GalleryMedia::kPictures, c.bytes), c.picture) << c.bytes;
    EXPECT_EQ(IsGalleryMedia(GalleryMedia::kTunes, c.bytes), c.tune) << c.bytes;
  }
}

TEST_F(GallerySites, AJobStopsCleanlyAtItsBudgetOfFiles) {
  BulkDownloadPlan plan;
  plan.unit = "张";
  plan.folder = (dir_ / "down" / "category").string() + "/";
  plan.whole_category = true;
  plan.pages = 3;
  plan.read_page = ReadPagesOf(17);
  // Page 1 uses up the limit exactly, so the job can stop only when page 3 offers another file.
  plan.budget.max_files = 2;
  std::vector<std::string> steps;
  BulkDownloadReport report;
  report.step = [&](int position, const std::string&, const std::string& totals) {
    steps.push_back(std::to_string(position) + " " + totals);
  };
  // Pages 1 (two files) and 3 (one file; page 2 fails): the third file is not asked for.
  DownloadCounts counts = RunBulkDownload(plan, report);
  EXPECT_EQ(counts.downloaded, 2);
  EXPECT_EQ(counts.errors, 0);
  // Reaching a limit is told by stopped_at and does not count as an error, so a caller can tell an
  // early end from a failed download.
  EXPECT_EQ(counts.stopped_at, BudgetLimit::kFiles);
  EXPECT_EQ(DownloadEndText(counts, plan), "已达到下载上限(2张)，下载已停止，总计2张(下载:2 忽略:0 错误:0)");
  // The failed page 2 and page 3, where the job stops, each still report a step, both with the
  // totals of page 1.
  EXPECT_EQ(steps, (std::vector<std::string>{"1 总计2张(下载:2 忽略:0 错误:0)", "2 总计2张(下载:2 忽略:0 错误:0)",
                                             "3 总计2张(下载:2 忽略:0 错误:0)"}));
  // The limit is checked before a file is requested, not after it has arrived.
  EXPECT_FALSE(Requested("/collect/logo/s6e.gif"));
  EXPECT_EQ(FilesIn(plan.folder), (std::vector<std::string>{"s6a.gif", "s6b.gif"}));
  // Files already there cost nothing: the next run gets the rest.
  counts = RunBulkDownload(plan, report);
  EXPECT_EQ(counts.downloaded, 1);
  // The two files from the first run do not use up the limit of 2, so the third file fits and the
  // job ends without a stop.
  EXPECT_EQ(counts.ignored, 2);
  EXPECT_FALSE(counts.stopped_at);
  EXPECT_EQ(DownloadEndText(counts, plan), "总计3张(下载:1 忽略:2 错误:0)");
}

TEST_F(GallerySites, AJobStopsCleanlyAtItsBudgetOfBytes) {
  // Each picture here is 27 bytes: the second no longer fits in 40, and nothing of it is left.
  BulkDownloadPlan plan;
  plan.unit = "张";
  plan.folder = (dir_ / "down" / "bytes").string() + "/";
  // The first picture leaves 13 of the 40 bytes, too few for the next 27. That second picture is
  // abandoned without counting as an error, and the third is not even requested.
  plan.budget.max_bytes = 40;
  plan.page_files = {{"s6a.gif", Base() + "/collect/logo/s6a.gif"},
                     {"s6b.gif", Base() + "/collect/logo/s6b.gif"},
                     {"s6e.gif", Base() + "/collect/logo/s6e.gif"}};
  DownloadCounts counts = RunBulkDownload(plan, {});
  EXPECT_EQ(counts.downloaded, 1);
  EXPECT_EQ(counts.errors, 0);
  EXPECT_EQ(counts.stopped_at, BudgetLimit::kBytes);
  EXPECT_EQ(FilesIn(plan.folder), std::vector<std::string>{"s6a.gif"});
  EXPECT_FALSE(Requested("/collect/logo/s6e.gif"));
  // A limit that is no whole number of megabytes is written in bytes; the default of the next test
  // reads as 200 MB.
  EXPECT_EQ(DownloadEndText(counts, plan), "已达到下载上限(40 字节)，下载已停止，总计1张(下载:1 忽略:0 错误:0)");

  // The listing pages a whole category reads count as well: here the first uses it all up.
  plan.folder = (dir_ / "down" / "listing").string() + "/";
  plan.whole_category = true;
  plan.pages = 3;
  plan.read_page = ReadPagesOf(17);
  counts = RunBulkDownload(plan, {});
  EXPECT_EQ(counts.downloaded, 0);
  EXPECT_EQ(counts.stopped_at, BudgetLimit::kBytes);
  EXPECT_TRUE(FilesIn(plan.folder).empty());
  // The stop comes before the next listing page is requested, so a used-up budget causes no more
  // traffic.
  EXPECT_FALSE(Requested("/cgi-bin/sms/logo_list.cgi?cqtype=0&page=2&fid=7"));
}

// The reader hands back empty pages at once, so the cap is reached without a server and without a
// file being downloaded.
TEST(GalleryDownload, AWholeCategoryIsReadForAtMostItsPageCap) {
  const fs::path folder = fs::temp_directory_path() / ("gallery-pages-" + std::to_string(::getpid()));
  BulkDownloadPlan plan;
  plan.unit = "张";
  plan.folder = folder.string() + "/";
  plan.whole_category = true;
  // The plan has to name more pages than a job may read, or the job would end normally and
  // stopped_at would stay empty.
  plan.pages = kMaxGalleryPages;
  int read = 0;
  plan.read_page = [&read](int) -> std::optional<GalleryPage> {
    ++read;
    return GalleryPage{};
  };
  const DownloadCounts counts = RunBulkDownload(plan, {});
  EXPECT_EQ(read, kMaxDownloadPages);
  EXPECT_EQ(counts.stopped_at, BudgetLimit::kPages);
  EXPECT_EQ(DownloadEndText(counts, plan), "已达到下载上限(1000页)，下载已停止，总计0张(下载:0 忽略:0 错误:0)");
  fs::remove_all(folder);
}

TEST_F(GallerySites, TheBudgetIsASettingOfTheGalleries) {
  const DownloadBudget defaults = GalleryDownloadBudget();
  // A megabyte is 2^20 bytes here, so the default is 209,715,200 bytes.
  EXPECT_EQ(defaults.max_bytes, std::uint64_t{200} << 20);
  EXPECT_EQ(defaults.max_files, 5000);
  // The unit of the file limit comes from the caller, 张 for pictures and 首 for tunes; the text for
  // the byte limit does not use it.
  EXPECT_EQ(BudgetStopText(BudgetLimit::kBytes, defaults, "张"), "已达到下载上限(200 MB)，下载已停止");
  EXPECT_EQ(BudgetStopText(BudgetLimit::kFiles, defaults, "首"), "已达到下载上限(5000首)，下载已停止");
  Settings::Global().SetInt("Gallery", "DownloadBudgetMB", 3);
  Settings::Global().SetInt("Gallery", "DownloadBudgetFiles", 7);
  // The settings are read again at each call, so a change counts from the next job on.
  EXPECT_EQ(GalleryDownloadBudget().max_bytes, std::uint64_t{3} << 20);
  EXPECT_EQ(GalleryDownloadBudget().max_files, 7);
  // Nothing sensible is the default.
  Settings::Global().SetInt("Gallery", "DownloadBudgetMB", 0);
  Settings::Global().SetString("Gallery", "DownloadBudgetFiles", "many");
  EXPECT_EQ(GalleryDownloadBudget().max_bytes, defaults.max_bytes);
  EXPECT_EQ(GalleryDownloadBudget().max_files, defaults.max_files);
}

// Names come from outside and become local file names, so each has to end up as a single name
// without a folder, or as nothing at all.
TEST(GalleryNames, OnePlainNameInsideTheSiteFolder) {
  struct Case {
    std::string path;
    std::optional<std::string> name;
  };
  // Both kinds of slash separate folders and the last piece counts, so "..\..\win.gif" gives
  // win.gif. A last piece that is empty or ".." gives no name, and a control character becomes
  // "_".
  const Case pictures[] = {
      {"b.gif", "b.gif"},           {"a/b/c.gif", "c.gif"},     {"..\\..\\win.gif", "win.gif"},
      {"/etc/passwd", "passwd"},    {"x/..", std::nullopt},     {"bad\x01name.gif", "bad_name.gif"},
      {"trail/", std::nullopt},     {"星空.gif", "星空.gif"},
  };
  for (const Case& c : pictures) EXPECT_EQ(PictureDownloadName({.path = c.path}), c.name) << c.path;

  struct TuneCase {
    std::string file_name, name;
    std::optional<std::string> local;
  };
  // File name and title are joined with "-" before the folders are cut off. "x" and
  // "../../etc/cron" make "x-../../etc/cron", whose last piece is cron, so the "x" is lost, while
  // "ring/4001" and "Song D" keep "4001-Song D". The title's own extension goes before ".mid" is
  // added.
  const TuneCase tunes[] = {
      {"x", "A.B", "x-A.mid"},  // the name's extension goes
      {"2001", "Song A", "2001-Song A.mid"},
      {"ring/4001", "Song D", "4001-Song D.mid"},
      {"x", "../../etc/cron", "cron.mid"},
      {"x", "a\\..\\b", "b.mid"},
      {"x", "\x1b[31m", "x-_[31m.mid"},
  };
  for (const TuneCase& c : tunes)
    EXPECT_EQ(RingtoneDownloadName({.name = c.name, .file_name = c.file_name}), c.local) << c.name;
}

// A path from a listing is either escaped so that it stays below the base, or refused.
TEST(GalleryAddresses, OnlyBelowTheBase) {
  struct Case {
    std::string path;
    std::optional<std::string> part;
  };
  // Existing escapes are kept but are also judged by what they stand for: "%2e%2E" is refused like
  // "..", and an escaped slash, backslash or line feed is refused too. Raw Chinese characters are
  // escaped as GBK, and "?" and "#" are escaped because they would otherwise begin a query or a
  // fragment.
  const Case cases[] = {
      {"a/b.gif", "a/b.gif"},
      {"%D0%C7.gif", "%D0%C7.gif"},
      {"星空.gif", "%D0%C7%BF%D5.gif"},
      {"a b\"<>.gif", "a%20b%22%3C%3E.gif"},
      {"../x.gif", std::nullopt},
      {"a/%2e%2E/x.gif", std::nullopt},
      {"a%2Fb.gif", std::nullopt},
      {"a\\b.gif", std::nullopt},
      {"a%5cb.gif", std::nullopt},
      {"a%0Ab.gif", std::nullopt},
      {"./x.gif", std::nullopt},
      {"x?y#z", "x%3Fy%23z"},
  };
  for (const Case& c : cases) EXPECT_EQ(AddressPathBelow(c.path), c.part) << c.path;
}

TEST(GalleryListing, MakersEntriesAndFooterNumbers) {
  // "Logo" is the marker after which the entries are looked for; text without it gives no entries.
  const PictureRule maker{1, "Logo", ""};
  // Pieces beyond the fourth comma stay in the note; a "]" before the fourth comma ends.
  PictureListing listing = ParsePictureListing(maker, "Logo[t,p.gif,a,m,n,more][x,y]Total:7Pages:", true);
  // The first bracket gives title, path, author, mail address and note. "[x,y]" has a single
  // comma, so it ends the list and leaves one entry.
  ASSERT_EQ(listing.items.size(), 1u);
  EXPECT_EQ(listing.items[0].note, "n,more");
  EXPECT_EQ(listing.footer.total, 7);
  EXPECT_EQ(listing.footer.pages, 0);  // found, but no digits
  // Without the start marker nothing is found; without entries no footer is read.
  EXPECT_TRUE(ParsePictureListing(maker, "[t,p.gif,a,m,n]Total:7", true).items.empty());
  EXPECT_FALSE(ParsePictureListing(maker, "Logo nothing Total:7", true).footer.total);
  // Numbers saturate.
  EXPECT_EQ(ReadCount("99999999999999999999x", 0), kMaxGalleryCount);
  // Digits are read from the given position up to the first other character, so "12ab" gives 12,
  // and no digit at all gives 0.
  EXPECT_EQ(ReadCount("12ab", 0), 12);
  EXPECT_EQ(ReadCount("ab", 0), 0);
  EXPECT_EQ(EscapeNonAscii("a星/b"), "a%D0%C7/b");
  // GBK bytes are decoded and the lines joined before the markers are matched.
  EXPECT_EQ(ListingText("\xD0\xC7\r\n\xBF\xD5\n!"), "星空!");
  // A page of nothing but entries gives no more than the cap, its footer still read.
  std::string many = "Logo";
  for (int i = 0; i < 3000; ++i) many += "[t,p.gif,a,m,n]";
  // The footer stands after all 3000 entries, so reading it shows that the cap limits what is kept
  // and does not cut the text.
  const PictureListing capped = ParsePictureListing(maker, many + "Total:3000Pages:200", true);
  EXPECT_EQ(capped.items.size(), kMaxListingEntries);
  EXPECT_EQ(capped.footer.pages, 200);
  std::string tunes = "Ringtone";
  for (int i = 0; i < 3000; ++i) tunes += "[n,f.mid,a,m,x]";
  EXPECT_EQ(ParseRingtoneListing(1, tunes, false).items.size(), kMaxListingEntries);
}

TEST(GalleryDocuments, OutsideStringsShowAsText) {
  // Holds the five characters that HTML treats specially, so a place that forgets one of them
  // shows up in the checks.
  const std::string hostile = "<script>x</script>\"'&";
  PicturesViewModel logo;
  logo.source = 1;
  logo.cells.push_back({"http://h/vextra/logo/q%22'.gif", "http://h/vextra/logo/q%22'.gif", hostile,
                        MakerLines{hostile, hostile, "a\"b'@m.example", hostile}});
  logo.total = 1;
  logo.pages = 1;
  logo.source_name = "主站-图片";
  logo.upload_address = "http://h/vextra/upload.asp?type=logo";
  const std::string html = PicturesPageHtml(logo);
  EXPECT_EQ(html.find("<script>x"), std::string::npos);
  // The apostrophe would end an attribute written in single quotes, so the raw address may not
  // appear even as a link or a picture source.
  EXPECT_EQ(html.find("q%22'"), std::string::npos);
  // The mail address is escaped inside the attribute and the author inside the link's text, two
  // places that could each go wrong alone.
  EXPECT_NE(html.find("href=\"mailto:a&quot;b&#39;@m.example\">&lt;script&gt;x&lt;/script&gt;&quot;&#39;&amp;</a>"),
            std::string::npos);
  EXPECT_NE(html.find("<a href=\"http://h/vextra/upload.asp?type=logo\" target=\"_blank\">我有好的图片愿意和大家分享</a>"),
            std::string::npos);
  // With an upload address and no download_all name the page offers the upload and no download
  // links; the changed model below turns that round.
  EXPECT_EQ(html.find("download="), std::string::npos);
  // Without a mail address the author is plain text.
  logo.cells[0].maker->email.clear();
  EXPECT_EQ(PicturesPageHtml(logo).find("mailto:"), std::string::npos);
  // Another site: the download links, no upload link.
  logo.upload_address.reset();
  logo.download_all = "新浪-西门子-屏保";
  const std::string other = PicturesPageHtml(logo);
  EXPECT_NE(other.find("<a href=\"/logo/download=page\">下载本页图片</a>&nbsp<a href=\"/logo/download=all\">下载全部新浪-西门子-屏保</a>"),
            std::string::npos);

  RingtoneViewModel tunes;
  tunes.kind = RingtoneListKind::kMaker;
  // The mail address has an apostrophe, which must reach the mailto link as &#39;.
  tunes.rows.push_back({hostile, "http://h/vextra/ringtone/x.mid", hostile, hostile, "m'@x", hostile});
  tunes.upload_address = "http://h/vextra/upload.asp?type=ringtone";
  const std::string list = RingtonePageHtml(tunes);
  EXPECT_EQ(list.find("<script>x"), std::string::npos);
  EXPECT_NE(list.find("<a href=\"mailto:m&#39;@x\">"), std::string::npos);
  // The maker's list has a column for the author and none for the number; the gallery's list below
  // has it the other way round.
  EXPECT_NE(list.find(">作者<"), std::string::npos);
  EXPECT_EQ(list.find(">编号<"), std::string::npos);
  tunes.kind = RingtoneListKind::kGallery;
  tunes.source_name = "搜狐";
  const std::string gallery = RingtonePageHtml(tunes);
  EXPECT_NE(gallery.find(">编号<"), std::string::npos);
  EXPECT_EQ(gallery.find(">作者<"), std::string::npos);
  EXPECT_NE(gallery.find("<a href=\"/ringtone/download=all\">下载全部搜狐铃声</a>"), std::string::npos);
}

}  // namespace
}  // namespace phonaria
