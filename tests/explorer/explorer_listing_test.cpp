// The listing the explorer page owns and the pane chooses from, and the pane's one-off
// addresses of opened files.
#include "pages/explorer/explorer_listing.h"

#include <gtest/gtest.h>

#include "pages/explorer/file_view.h"
#include "tests/explorer/entry_builder.h"

namespace phonaria {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> Names(const std::vector<FolderEntry>& entries) {
  std::vector<std::string> names;
  for (const FolderEntry& entry : entries) names.push_back(entry.name);
  return names;
}

// \Misc as read, then read again after "b.txt" went and "new.txt" came: the same data word
// names another entry in the new listing.
struct TwoReadings : ::testing::Test {
  void SetUp() override {
    listing.Replace("\\Misc", {Entry("Sub", 1), Entry("a.txt"), Entry("b.txt")});
    first = listing.generation();
    listing.Replace("\\Misc", {Entry("Sub", 1), Entry("a.txt"), Entry("new.txt")});
    second = listing.generation();
  }
  ExplorerListing listing;
  int first = 0, second = 0;
};

TEST_F(TwoReadings, RowsOfAnOlderListingAreRefused) {
  ASSERT_NE(first, second);
  const std::uint32_t b_then = 2 | kItemFile;
  EXPECT_EQ(listing.Choose(first, std::vector<std::uint32_t>{b_then}), 0);
  EXPECT_TRUE(listing.TakeChoice().entries.empty()) << "nothing is copied or deleted";
  EXPECT_EQ(listing.Row(first, b_then), std::nullopt);
  EXPECT_EQ(listing.Row(second, b_then)->name, "new.txt");

  EXPECT_EQ(listing.Choose(second, std::vector<std::uint32_t>{b_then, 0 | kItemFolder}), 2);
  ExplorerListing::Choice choice = listing.TakeChoice();
  EXPECT_EQ(Names(choice.entries), (std::vector<std::string>{"new.txt", "Sub"}));
  EXPECT_TRUE(listing.TakeChoice().entries.empty()) << "a choice is taken once";
}

TEST_F(TwoReadings, ANewReadingDropsTheChoiceOfTheOldOne) {
  ASSERT_EQ(listing.Choose(second, std::vector<std::uint32_t>{1 | kItemFile}), 1);
  listing.Replace("\\Misc", {Entry("a.txt")});
  EXPECT_TRUE(listing.TakeChoice().entries.empty());
}

TEST_F(TwoReadings, WordsMustNameAnEntryOfTheirKind) {
  struct Case {
    std::uint32_t word;
    std::optional<std::string> name;
  } cases[] = {
      {0 | kItemFolder, "Sub"},
      {1 | kItemFile, "a.txt"},
      {0 | kItemFile, std::nullopt},         // a folder named as a file
      {1 | kItemFolder, std::nullopt},       // a file named as a folder
      {1 | kItemFile | kItemFolder, std::nullopt},
      {1, std::nullopt},                     // no kind at all
      {3 | kItemFile, std::nullopt},         // past the end
      {kItemIndexMask | kItemFile, std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<FolderEntry> row = listing.Row(second, c.word);
    EXPECT_EQ(row ? std::optional<std::string>(row->name) : std::nullopt, c.name) << std::hex << c.word;
    EXPECT_EQ(listing.Choose(second, std::vector<std::uint32_t>{c.word}), c.name ? 1 : 0) << std::hex << c.word;
  }
}

TEST_F(TwoReadings, AWaitingPaneIsAnsweredWhateverBecomesOfTheChoice) {
  auto choose = [this] {
    auto promise = std::make_shared<std::promise<FetchedFiles>>();
    FetchFuture future = promise->get_future().share();
    EXPECT_EQ(listing.Choose(second, std::vector<std::uint32_t>{1 | kItemFile}, std::move(promise)), 1);
    return future;
  };
  // Done: the files arrive.
  FetchFuture done = choose();
  listing.TakeChoice().fetched->set_value({{"/tmp/x/a.txt", "a.txt"}});
  ASSERT_TRUE(AwaitFetch(done, 0ms));
  EXPECT_EQ(AwaitFetch(done, 0ms)->at(0).name, "a.txt");
  // Taken by work that ends without setting it, replaced by another choice, or dropped with
  // its listing: answered at once, with nothing.
  FetchFuture unset = choose();
  { ExplorerListing::Choice taken = listing.TakeChoice(); }
  FetchFuture replaced = choose();
  choose();
  FetchFuture dropped = choose();
  listing.Replace("\\", {});
  for (const FetchFuture& future : {unset, replaced, dropped}) {
    EXPECT_EQ(future.wait_for(0ms), std::future_status::ready);
    EXPECT_FALSE(AwaitFetch(future, 0ms));
  }
}

TEST(PaneOpenedFiles, AOneOffAddressServesItsFileOnce) {
  FileView& pane = FileView::Get();
  const std::string address = pane.Offer({"/tmp/somewhere/Tom & Jerry.txt", "Tom & Jerry.txt"});
  const std::string prefix = "/file-pane/open/";
  ASSERT_EQ(address.rfind(prefix, 0), 0u);
  const std::size_t slash = address.find('/', prefix.size());
  ASSERT_NE(slash, std::string::npos);
  EXPECT_EQ(address.substr(slash + 1), "Tom%20%26%20Jerry.txt");
  const std::string token = address.substr(prefix.size(), slash - prefix.size());
  EXPECT_GE(token.size(), 24u);

  std::optional<FileView::OpenedFile> file = pane.TakeOpenedFile(token);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->path, "/tmp/somewhere/Tom & Jerry.txt");
  EXPECT_EQ(file->mime, "text/plain");
  EXPECT_FALSE(pane.TakeOpenedFile(token)) << "a second request for the same token";
  // Another offer of the same file gets an address of its own.
  EXPECT_NE(pane.Offer({"/tmp/somewhere/Tom & Jerry.txt", "Tom & Jerry.txt"}), address);
}

}  // namespace
}  // namespace phonaria
