// The program's side of its calls to the page (web_bridge.h): each hands its
// arguments to the page's bridge object as they are, which reads the texts
// and bytes they point to; the page's modules do the work.
#include "platform/web/web_bridge.h"

#include <emscripten.h>

// clang-format off
EM_JS(void, vm_page_show, (const uint8_t* rgba, int top, int bottom), { Module.page.show(rgba, top, bottom); });
// showText() sends only the rows that changed, so a row not sent keeps the text the page last got.
EM_JS(void, vm_page_text_row, (int row, const char* text), { Module.page.textRow(row, text); });
EM_JS(void, vm_page_reader_note, (const char* text), { Module.page.readerNote(text); });
// Each item of news ends in a newline, so two arrive as "a\nb\n". The string is a local of
// showText(), so the page must read it during the call and not keep the pointer.
EM_JS(void, vm_page_reader_news, (const char* lines), { Module.page.readerNews(lines); });
EM_JS(void, vm_page_line, (const char* text, int typing), { Module.page.line(text, typing); });
// Suspends the program until the page's promise settles; key events are handled meanwhile.
// WebBackend passes whole milliseconds, rounded up (0.0015 s gives 2), or -1 to wait for a key
// alone.
EM_ASYNC_JS(void, vm_page_wait, (int ms), { await Module.page.wait(ms); });
EM_JS(void, vm_page_wake, (), { Module.page.wake(); });
EM_JS(void, vm_page_ended, (), { Module.page.ended(); });
// A JavaScript true or false arrives as 1 or 0 through the int result.
EM_JS(int, vm_page_control_has_focus, (), { return Module.page.controlHasFocus(); });
EM_JS(int, vm_page_hidden, (), { return Module.page.hidden(); });
EM_JS(void, vm_page_toggle_fullscreen, (), { Module.page.toggleFullscreen(); });
EM_JS(void, vm_page_survey, (int underWay), { Module.page.survey(underWay); });
EM_JS(void, vm_page_room_lost, (double seen, double now, const char* line), { Module.page.roomLost(seen, now, line); });
EM_JS(void, vm_page_room_waiting, (double waiting, int full, const char* why), { Module.page.roomWaiting(waiting, full, why); });
EM_JS(void, vm_page_failure, (const char* line), { Module.page.failure(line); });
EM_JS(int, vm_page_take_request, (char** data, size_t* size), { return Module.page.takeRequest(data, size); });
EM_JS(void, vm_page_answer_request, (const char* outcome, double count, double other, const char* why, const char* bytes, size_t size), {
  Module.page.answerRequest(outcome, count, other, why, bytes, size);
});
EM_ASYNC_JS(int, vm_page_store_open, (const char* path), { return await Module.page.storeOpen(path); });
EM_ASYNC_JS(int, vm_page_store_step, (const char* path, int what), { return await Module.page.storeStep(path, what); });
EM_ASYNC_JS(int, vm_page_store_lock, (), { return await Module.page.storeLock(); });
EM_JS(void, vm_page_store_unlock, (), { Module.page.storeUnlock(); });
// A double reaches JavaScript as a plain number and holds whole byte counts exactly up to 2^53.
// Every pointer must stay valid until the await ends, not just until the call has started.
EM_ASYNC_JS(int, vm_page_room_fetch, (const char* method, const char* url, const char* headers, const uint8_t* body, double bodySize, int hasBody, int givesWay, double timeMs, double* answerSize), {
  return await Module.page.roomFetch(method, url, headers, body, bodySize, hasBody, givesWay, timeMs, answerSize);
});
EM_JS(int, vm_page_room_text, (int which, char* out, int cap), { return Module.page.roomText(which, out, cap); });
// No capacity is passed here, unlike in vm_page_room_text, so the caller must make sure that `to`
// has room for `n` bytes.
EM_JS(void, vm_page_room_body, (uint8_t* to, double offset, double n), { Module.page.roomBody(to, offset, n); });
EM_JS(void, vm_page_room_done, (), { Module.page.roomDone(); });
EM_JS(int, vm_page_print, (const char* text, char* why, int cap), { return Module.page.print(text, why, cap); });
// clang-format on
