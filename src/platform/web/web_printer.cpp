#include "platform/web/web_printer.h"

#include <emscripten.h>

#include <algorithm>
#include <string>

#include "platform/cp850.h"

namespace {

// 1 once the print view is open and its printing asked for; 0, with the
// reason in `why` (room for 200 bytes), when it cannot be.
EM_JS(int, vm_web_print, (const char* utf8, char* why), {
  const fail = function(reason) {
    stringToUTF8(reason, why, 200);
    return 0;
  };
  let view = null;
  try {
    view = window.open("", "_blank", "popup,width=720,height=560");
  } catch (e) {
    return fail("the print view cannot be opened: " + e);
  }
  if (!view) return fail("the browser blocked the print view (a pop-up)");
  try {
    const doc = view.document;
    doc.title = "Visamestari";
    const pre = doc.createElement("pre");
    pre.id = "print-out";
    pre.style.font = "12pt monospace";
    pre.textContent = UTF8ToString(utf8);
    doc.body.appendChild(pre);
    if (typeof view.print != "function") {
      view.close();
      return fail("this browser has no print function");
    }
    view.focus();
    // The print view asks for the dialog on its own turn, so the game's
    // page is not held while the dialog is open.
    view.setTimeout(
        function() { view.print(); }, 0);
    return 1;
  } catch (e) {
    view.close();
    return fail("the print view failed: " + e);
  }
});

}  // namespace

namespace vm {

namespace {

class WebPrintJob : public PrintJob {
 public:
  explicit WebPrintJob(std::string& lastError) : lastError_(lastError) {}

  bool write(std::string_view bytes) override {
    bytes_.append(bytes);
    return true;
  }

  bool close() override {
    std::string text = utf8FromCp850(bytes_);
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    char why[256] = {};
    if (vm_web_print(text.c_str(), why)) return true;
    lastError_ = why;
    return false;
  }

 private:
  std::string& lastError_;
  std::string bytes_;
};

class WebPrinter : public PrinterPort {
 public:
  std::unique_ptr<PrintJob> open() override {
    lastError_.clear();
    return std::make_unique<WebPrintJob>(lastError_);
  }
  std::string lastError() const override { return lastError_; }

 private:
  std::string lastError_;
};

}  // namespace

std::unique_ptr<PrinterPort> makeWebPrinter() {
  return std::make_unique<WebPrinter>();
}

}  // namespace vm
