// Waiting for the browser's answer to a modal request (message box, menu, dialog, file
// dialog): a nested UI loop on the UI thread, a blocking wait on any other thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace phonaria {

int NextModalId();

// Opens a modal request (its "id" is set here) and waits for its answer; nullopt when the
// program is exiting. The request is replayed to shells that connect meanwhile.
std::optional<nlohmann::json> RunModal(nlohmann::json request);

// An answer from the browser (any thread). Unknown ids are ignored.
void DeliverModalAnswer(int id, const nlohmann::json& value);

// Waits until done() holds (or the program exits: returns false).
bool WaitModal(const std::function<bool()>& done);
// Re-checks the waiting conditions (after a dialog ended, an answer arrived, or at exit).
void WakeModalWaiters();

// JSON text for the event stream; invalid UTF-8 is replaced, never thrown on.
std::string JsonText(const nlohmann::json& value);

}  // namespace phonaria
