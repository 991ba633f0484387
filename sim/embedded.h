// The simulated phone as a library: started in-process, served on its own thread on a fresh pty pair.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace phonesim {

struct Options {
  std::string image_dir;            // phone image folder
  std::string model = "S55";        // S55 | S35 | 6688 | MODEM
  bool throttle = false;            // pace to the line speed the host set
  bool persist = false;             // write changes back to image_dir
  std::string transcript_path;      // empty: no transcript
  std::vector<std::string> faults;  // same syntax as --fault KIND[:ARG]
  std::string link_path;            // optional symlink to the device
  size_t obex_max_request = 0x0800; // largest OBEX request taken, announced in CONNECT (255..65535)
};

class Server;

class Phone {  // the simulated phone, served on its own thread on a fresh pty pair
 public:
  static std::unique_ptr<Phone> Start(const Options& options, std::string* error);
  ~Phone();                                // stops serving, closes the pty
  const std::string& device_path() const;  // slave path, e.g. /dev/pts/5
  bool AddFault(const std::string& fault_text);  // same syntax as --fault, takes effect at once
  void ClearFaults();
  void Break();  // what a serial BREAK from the host does (a pty cannot carry one): back to AT mode
  // Waits until the input the phone has taken is answered and, with persist, written back
  // to the image folder; false when the phone is not serving.
  bool Settle();

  Phone(const Phone&) = delete;
  Phone& operator=(const Phone&) = delete;

 private:
  Phone();
  std::unique_ptr<Server> server_;
  std::string device_path_;
};

}  // namespace phonesim
