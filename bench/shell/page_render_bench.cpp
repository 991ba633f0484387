// Server time to render a page of 5,000 table rows with the page kit and serve it:
// the page is written per request (head, link bar, sortable headers, escaped cells),
// converted to the page's byte form and sent over loopback HTTP to a client.
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/kit/page_html.h"
#include "formats/text_encoding.h"

namespace {

using Clock = std::chrono::steady_clock;

// Returns UTF-8; both callers convert it to GBK themselves. The same row count gives the same
// page, which lets main compare sizes between the two measurements.
std::string RenderRows(int rows) {
  std::string html = phonaria::PagePieceHtml(phonaria::PageBegin);
  html += phonaria::PagePieceHtml(phonaria::PageColumn);
  html += phonaria::TitleBarHtml("通讯录");
  html += phonaria::LinkItemHtml("读出手机中的内容", "/vcard/read=mobile", false);
  html += phonaria::LinkItemHtml(std::nullopt, std::nullopt, false);
  html += phonaria::LinkItemHtml("电话簿", "/vcard/show=pb", true);
  html += phonaria::EndLinkBarHtml();
  html += "<table border=\"0\" width=\"100%\" cellspacing=\"1\" cellpadding=\"0\" CLASS=\"BodyText\">\n<tr>";
  const char* captions[] = {"姓名", "号码", "位置"};
  for (int c = 0; c < 3; ++c) html += phonaria::SortHeaderHtml("vcard", c == 0 ? 120 : 0, c, captions[c], 0, 0, 1);
  html += "</tr>\n";
  for (int i = 0; i < rows; ++i) {
    html += phonaria::DataRowHtml(i, i % 17 == 0);
    html += "<td nowrap><a href=\"/vcard/id=" + std::to_string(i) + "\">";
    // The angle brackets and the ampersand give HtmlEscape something to replace in every row; row
    // 5 is named "联系人 <5> & 公司".
    html += phonaria::HtmlEscape("联系人 <" + std::to_string(i) + "> & 公司");
    html += "</a></td><td>";
    // Adding to 10000000 keeps eight digits after the prefix, so all numbers are equally long.
    html += phonaria::HtmlEscape("+86139" + std::to_string(10000000 + i));
    html += "</td><td>手机</td></tr>\n";
  }
  html += "</table>\n";
  html += phonaria::PagePieceHtml(phonaria::PageEnd);
  return html;
}

// Takes a copy, so sorting leaves the caller's order alone. It needs at least one value, and for
// an even count it picks the upper middle one: v[15] of 30.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  // The page pieces come from res/html; this program sits deeper than the build's programs.
  setenv("PHONARIA_DATA_DIR", PHONARIA_BUILD_DATA_DIR, 0);
  constexpr int kRows = 5000;
  constexpr int kRounds = 30;

  std::vector<double> render_ms;
  std::size_t utf8_bytes = 0;
  std::size_t served_bytes = 0;
  // Times rendering and conversion without HTTP, as the baseline for the request times below.
  for (int i = 0; i < kRounds; ++i) {
    auto t0 = Clock::now();
    std::string page = phonaria::Utf8ToGbk(RenderRows(kRows));
    render_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    served_bytes = page.size();
  }
  // One more render outside the timing, only for the size before conversion.
  utf8_bytes = RenderRows(kRows).size();

  httplib::Server server;
  // The page is rendered anew for each request, so a request's time includes the work measured
  // above plus the transfer.
  server.Get("/doc", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(phonaria::Utf8ToGbk(RenderRows(kRows)), "text/html; charset=gb18030");
  });
  // Binding comes before the thread starts, because the client needs the port that the system
  // picked.
  int port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0) {
    std::fprintf(stderr, "cannot listen on loopback\n");
    return 1;
  }
  // listen_after_bind blocks until stop is called, so it gets its own thread. Each way out from
  // here must stop the server and join, since destroying a joinable thread ends the program.
  std::thread thread([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));

  httplib::Client client("127.0.0.1", port);
  // One connection serves all rounds, so later requests don't pay for connecting again.
  client.set_keep_alive(true);
  std::vector<double> request_ms;
  for (int i = 0; i < kRounds; ++i) {
    auto t0 = Clock::now();
    auto res = client.Get("/doc");
    request_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    // The clock has already been read, so these checks cost nothing in the figures. Comparing the
    // body with the size of the converted page catches a cut or different answer.
    if (!res || res->status != 200 || res->body.size() != served_bytes) {
      std::fprintf(stderr, "request failed\n");
      server.stop();
      thread.join();
      return 1;
    }
  }
  server.stop();
  thread.join();

  std::printf("page of %d rows: %zu bytes UTF-8, %zu bytes served\n", kRows, utf8_bytes, served_bytes);
  std::printf("render + encode: median %.2f ms, best %.2f ms (%d rounds)\n", Median(render_ms),
              *std::min_element(render_ms.begin(), render_ms.end()), kRounds);
  std::printf("render + serve over loopback HTTP: median %.2f ms, best %.2f ms (%d requests)\n", Median(request_ms),
              *std::min_element(request_ms.begin(), request_ms.end()), kRounds);
  return 0;
}
