#pragma once
// Every call between the program and its page, in the browser build, both
// ways; web/bridge.js lists the same calls on the page's side. Only C types
// cross: numbers, and pointers into the program's memory for texts (UTF-8,
// ending in a zero byte) and bytes. A call that has a result returns it.
// The program's other sources call these, never the page by themselves.
#include <cstddef>
#include <cstdint>

// A call that gives the browser its turn while the page answers (an await on
// its side, through Asyncify): the program resumes when the answer comes.
// Such a call is imported under a name of its own (web_bridge.cpp's
// EM_ASYNC_JS), which every caller must see.
#define VM_PAGE_ASYNC(name) __attribute__((import_module("env"), import_name("__asyncjs__" #name)))

extern "C" {

// ---- The program calls the page (web_bridge.cpp hands each to the page's
// bridge object).

// Rows `top` to `bottom` (exclusive) of the picture changed: `rgba` is the
// whole 640 x 480 picture, four bytes a pixel.
void vm_page_show(const uint8_t* rgba, int top, int bottom);
// Row `row` (0 at the top) of the screen's text is now `text`.
void vm_page_text_row(int row, const char* text);
// What the program says of the screen beyond its text (the chooser's
// position) is now `text`; empty for nothing.
void vm_page_reader_note(const char* text);
// What a screen reader is to say, once, of the screen's change: lines, each
// ended by a line feed.
void vm_page_reader_news(const char* lines);
// The line being typed is now `text` (`typing` 0 when no line is), once the
// program has taken every key of the page's.
void vm_page_line(const char* text, int typing);
// Gives the browser its turn: returns after `ms` (never when negative), or
// as soon as vm_page_wake is called (a key came, the page asked something).
void vm_page_wait(int ms) VM_PAGE_ASYNC(vm_page_wait);
void vm_page_wake();
// The program has ended.
void vm_page_ended();
// 1 when a control of the page, not the game, has the keyboard's focus.
int vm_page_control_has_focus();
// 1 while nobody can see the page (its tab is hidden); the page ends the
// program's wait (vm_page_wait) when it shows again.
int vm_page_hidden();
void vm_page_toggle_fullscreen();
// Whether a survey is under way (the page asks before it is left).
void vm_page_survey(int underWay);
// How many surveys wait in the outbox for the room, 1 when the room is full
// (its server takes no larger file), and why the last one could not be
// sent.
void vm_page_room_waiting(double waiting, int full, const char* why);
// The room has lost answers that this page saw: the players then and now,
// and the program's line that says it.
void vm_page_room_lost(double seen, double now, const char* line);
// What failed and why (a save, a print), in one line: shown beside the
// picture, whose own message says only that it failed.
void vm_page_failure(const char* line);

// The oldest request the page queued (vm_web_request on its side): 0 for
// none, 1 download, 2 replace, 3 add, -1 one that failed already; its bytes
// in `*data` (memory from malloc that the caller frees) and `*size`.
int vm_page_take_request(char** data, size_t* size);
// Ends the request taken last.
void vm_page_answer_request(const char* outcome, double count, double other, const char* why,
                            const char* bytes, size_t size);

// The browser's storage of the game's folder at `path`: open 1 when it can
// be used; step `what` 0 loads, 1 loads only when another tab wrote since, 2
// flushes, 1 on success; lock 1 once held.
int vm_page_store_open(const char* path) VM_PAGE_ASYNC(vm_page_store_open);
int vm_page_store_step(const char* path, int what) VM_PAGE_ASYNC(vm_page_store_step);
int vm_page_store_lock() VM_PAGE_ASYNC(vm_page_store_lock);
void vm_page_store_unlock();

// One request of a shared room through the browser's fetch(): its HTTP
// status, 0 when no answer came, -1 when none came within `timeMs`
// milliseconds (0: the page's own bound); the answer's body size in
// `*answerSize`. `headers` are "name: value" lines. With `givesWay` 1, a key
// that comes meanwhile (vm_page_wake) gives the request up.
int vm_page_room_fetch(const char* method, const char* url, const char* headers,
                       const uint8_t* body, double bodySize, int hasBody, int givesWay,
                       double timeMs, double* answerSize) VM_PAGE_ASYNC(vm_page_room_fetch);
// Of the last answer: the text `which` (0 its headers as "name: value"
// lines, 1 the error), written to `out` when it fits in `cap`; the bytes it
// needs with the closing zero.
int vm_page_room_text(int which, char* out, int cap);
// Copies `n` bytes of the last answer's body from `offset` to `to`.
void vm_page_room_body(uint8_t* to, double offset, double n);
// The last answer is read.
void vm_page_room_done();

// Opens the print view of `text` and asks the browser to print it: 1 when
// asked, else 0 and the reason in `why` (room for `cap` bytes).
int vm_page_print(const char* text, char* why, int cap);

// ---- The page calls the program (web/bridge.js names each). A result that
// is a text of JSON stays valid until the next call.

// A key from the page's own controls: a KeyboardEvent.key. The program
// answers with vm_page_line, also when the key types nothing.
void vm_web_key(const char* key);
// A tap on the picture at (`x`, `y`) of its pixels: how many keys it typed
// on the screen shown (0: it means nothing there).
int vm_web_tap(int x, int y);
// Where the picture goes in an area of `width` x `height` device pixels, as
// JSON: {"x", "y", "width", "height", "prescale", "linear"}.
const char* vm_web_plan(int width, int height);
// The program's limits, as JSON: the picture's size, the text grid, the
// largest enlargement, the largest upload, a name's and an answer's bytes.
const char* vm_web_limits();
// The check of an uploaded file, as JSON: {"fault", "records", "line"}.
const char* vm_web_check_upload(const char* bytes, size_t size);
// The answer file `bytes` as the command line's CSV: memory from malloc of
// `*csvSize` bytes that the page frees; nullptr when they are no answer file.
char* vm_web_csv_of(const char* bytes, size_t size, uint32_t* csvSize);
}
