/*
 * Supplies the current link host and a stderr version of it that never waits for a user. Until a
 * host is installed, GetLinkHost falls back to one shared StderrLinkHost, built when first needed.
 */
#include "phone/link_host.h"

#include <atomic>
#include <cstdio>

namespace phonaria {

void StderrLinkHost::SetStatusText(std::string_view text) {
  std::fprintf(stderr, "[status] %.*s\n", static_cast<int>(text.size()), text.data());
}

void StderrLinkHost::SetPhoneStatusText(std::optional<std::string_view> text) {
  std::string_view shown = text ? *text : std::string_view();
  std::fprintf(stderr, "[phone] %.*s\n", static_cast<int>(shown.size()), shown.data());
}

MessageAnswer StderrLinkHost::MessageBox(std::string_view text, MessageIcon, MessageButtons buttons) {
  std::string line(text);
  // A bare "\r" would send a terminal back to the line start and overwrite the text.
  for (char& c : line)
    if (c == '\r') c = ' ';
  std::fprintf(stderr, "[message] %s\n", line.c_str());
  switch (buttons) {
    case MessageButtons::kOk:
    case MessageButtons::kOkCancel: return MessageAnswer::kOk;
    case MessageButtons::kYesNo: return MessageAnswer::kYes;
    case MessageButtons::kAbortRetryIgnore: return MessageAnswer::kAbort;
  }
  return MessageAnswer::kOk;
}

ConnectionSettings StderrLinkHost::Settings() {
  // The copy is made under the lock, so a caller never sees settings half replaced by SetSettings.
  std::lock_guard lock(mutex_);
  return settings_;
}

void StderrLinkHost::SetSettings(ConnectionSettings settings) {
  std::lock_guard lock(mutex_);
  settings_ = std::move(settings);
}

namespace {

std::atomic<LinkHost*> g_host{nullptr};

LinkHost& DefaultHost() {
  static StderrLinkHost host;
  return host;
}

}  // namespace

LinkHost& GetLinkHost() {
  // Loaded once, so the test and the use see the same pointer.
  LinkHost* host = g_host.load();
  return host ? *host : DefaultHost();
}

// Ownership stays with the caller; the host must outlive its use here.
void SetLinkHost(LinkHost* host) { g_host.store(host); }

}  // namespace phonaria
