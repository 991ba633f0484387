// The one downloader writing to a file: the file is replaced only by a complete download.
#include "app/util/download.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace phonaria {
namespace {

namespace fs = std::filesystem;

class DownloadServer : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.Get("/tune.mid", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string("MThd\0\0\0\6", 8), "audio/midi");
    });
    server_.Get("/missing.mid", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("<html>not found</html>", "text/html");
    });
    server_.Get("/big.gif", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(50000, 'x'), "image/gif");
    });
    server_.Get("/cut.gif", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("image/gif", [](size_t offset, httplib::DataSink& sink) {
        if (offset > 0) return false;  // the server breaks off after the first part
        sink.write("GIF89a", 6);
        return true;
      });
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    for (int i = 0; i < 500 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    dir_ = fs::temp_directory_path() / ("download-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    target_ = (dir_ / "cache").string();
  }
  void TearDown() override {
    server_.stop();
    thread_.join();
    fs::remove_all(dir_);
  }
  std::string Url(const char* path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  std::string Target() const {
    std::ifstream in(target_, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  fs::path dir_;
  std::string target_;
};

TEST_F(DownloadServer, OnlyACompleteDownloadReplacesTheFile) {
  FetchLimits limits;
  limits.transfer_timeout_ms = 3000;
  limits.max_bytes = 10000;
  std::ofstream(target_) << "earlier";
  EXPECT_FALSE(DownloadToFile(Url("/missing.mid"), target_, limits));  // an error page is no file
  EXPECT_FALSE(DownloadToFile(Url("/big.gif"), target_, limits));      // over the cap of this use
  EXPECT_FALSE(DownloadToFile(Url("/cut.gif"), target_, limits));      // broken off
  EXPECT_FALSE(DownloadToFile("file://" + target_, target_, limits));  // only web addresses
  EXPECT_EQ(Target(), "earlier");
  EXPECT_TRUE(DownloadToFile(Url("/tune.mid"), target_, limits));
  EXPECT_EQ(Target(), std::string("MThd\0\0\0\6", 8));
  // Nothing but the file itself is left in its folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace phonaria
