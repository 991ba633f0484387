// Phone files the explorer's jobs fetch for the file pane (to open them in the browser, or
// to hand them to a drag out), and the pane's wait for them. The job holds the promise and
// sets it when done; a job that never runs, or ends without setting it, breaks it as the
// promise goes, so a waiting request of the pane is always answered.
#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace phonaria {

// A phone file copied into a local folder.
struct FetchedFile {
  std::string path;  // the local copy
  std::string name;  // its plain local name
};
using FetchedFiles = std::vector<FetchedFile>;

using FetchPromise = std::shared_ptr<std::promise<FetchedFiles>>;
using FetchFuture = std::shared_future<FetchedFiles>;

// The files once the job has set them; nullopt when it broke the promise or `timeout` passed.
inline std::optional<FetchedFiles> AwaitFetch(const FetchFuture& fetch, std::chrono::milliseconds timeout) {
  if (!fetch.valid() || fetch.wait_for(timeout) != std::future_status::ready) return std::nullopt;
  try {
    return fetch.get();
  } catch (const std::future_error&) {
    return std::nullopt;
  }
}

}  // namespace phonaria
