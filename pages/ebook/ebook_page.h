// The e-book page ("ebook"): makes books (chains of WML decks) from text files, reads them
// on the PC following their NEXT and PREV links, and lists and fills the phone's e-book
// folder. Making and reading run on the user-interface thread, phone work on the worker.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/page.h"

namespace phonaria {

class EbookPage : public PageModule {
 public:
  EbookPage();

  std::string Document() const override;

 protected:
  Reply OnMenuCommand(int id) override;
  // The help link's label follows the help state, so the table is rebuilt once the page is
  // shown (never inside one of its own handlers) when that changed.
  void OnPublished() override;

 private:
  void BuildCommands();
  Reply Make();
  Reply Read(std::string_view argument);
  Reply ListPhone();
  Reply AddToPhone();
  Reply SettingsMenu();
  Reply ChangeFolder();
  Reply ToggleLineLimit();
  // Shows page `name` of the book in the read folder; false when it cannot be decoded.
  bool ShowDeck(const std::string& name);

  bool help_ = false;
  bool labels_help_ = false;
  std::string book_html_;
  std::string read_folder_;  // the folder of the book being read
  std::vector<std::string> phone_books_;
  std::string folder_;
  int line_limit_ = 0;
};

std::unique_ptr<PageModule> MakeEbookPage();

}  // namespace phonaria
