#pragma once
// The stored answers as every screen and tool reaches them: the answer file
// of a folder (LocalAnswerStore) or of a shared room, whose saves go
// through the outbox (RoomAnswerStore). A store keeps what it learnt of the
// file (its RecordIndex) from one call to the next, never the file itself:
// each call opens it and closes it again before it returns, so nothing is
// held open while a screen waits for a key, and a file that another
// program changed meanwhile is read afresh.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/room_file_system.h"
#include "store/answer_file.h"
#include "store/outbox.h"
#include "store/record_index.h"
#include "store/room_copy.h"

namespace vm {

class AnswerStore {
 public:
  virtual ~AnswerStore() = default;

  // A view of the stored answers begins: a room first sends what waits in
  // its outbox. Then the count, as count() gives it.
  virtual RecordCount open() = 0;
  // Counts the lines of the answer file: kDone; a missing file says
  // kMissing, an unreadable one kFailed, and both count 0. A file that is no
  // answer file is counted too (the game shows its 0 records). A file
  // counted before and provably not changed since is not read again.
  virtual RecordCount count() = 0;
  // The 100 lines of record `number` (from 1); false on any failure of the
  // file (the lines before the failing one are in `out`).
  virtual bool readRecord(uint64_t number, AnswerRecord& out) = 0;
  // Line `line` (1 to 100) of record `number`; false when the file cannot
  // be read or ends first.
  virtual bool readRecordLine(uint64_t number, int line, Text& out) = 0;
  // Line 1 (the name) and line `line` of each of `count` records from
  // record `first` on, handed to `row` in order, each once its whole record
  // has been read. False on a failure of the file: the rows before the
  // failing record have been handed on.
  virtual bool readLineOfRecords(uint64_t first, uint64_t count, int line,
                                 const RecordRow& row) = 0;
  // Saves `record` after the stored ones. False when it is kept nowhere,
  // with `why` (when given) one line naming the file and the reason.
  virtual bool save(const AnswerRecord& record, std::string* why = nullptr) = 0;

  // The tools' reads and changes, as answer_file.h says them.
  virtual ScanReport scan(const std::function<bool()>& start,
                          const std::function<bool(const AnswerRecord&)>& record) = 0;
  virtual bool lookAt(uint64_t number, Text& name, RecordDigest& digest) = 0;
  virtual RemoveResult remove(uint64_t number, const RecordDigest* expected = nullptr) = 0;
  virtual StoreOutcome readWhole(std::string& bytes, std::string* why = nullptr) = 0;
  virtual StoreOutcome replaceWhole(std::string_view bytes, uint64_t* records = nullptr,
                                    std::string* why = nullptr) = 0;
  virtual AddResult addOffered(std::string_view bytes) = 0;

  // Whether others change the answers while a view is open (a shared
  // room), so that an open view counts them again now and then.
  virtual bool changesElsewhere() { return false; }
  // Counts again, as count() does. Where that asks a server, `giveUp` is
  // asked every few milliseconds meanwhile, and true from it gives the
  // request up (a key came): the count then fails and the copy held stays.
  virtual RecordCount recount(const std::function<bool()>& giveUp) {
    (void)giveUp;
    return count();
  }
  // Whether the last save found a shared room full: its survey waits, and
  // so will every later one until the room's host acts.
  virtual bool roomFull() const { return false; }

  // The files that hold the answer file (messages name it through them).
  virtual FileSystem& files() = 0;
  // What the store knows of where the records start.
  virtual RecordIndex& index() = 0;
};

// The answer file "vastot.dat" of `files`.
class LocalAnswerStore : public AnswerStore {
 public:
  explicit LocalAnswerStore(FileSystem& files) : files_(files) {}

  RecordCount open() override { return count(); }
  RecordCount count() override;
  bool readRecord(uint64_t number, AnswerRecord& out) override;
  bool readRecordLine(uint64_t number, int line, Text& out) override;
  bool readLineOfRecords(uint64_t first, uint64_t count, int line, const RecordRow& row) override;
  bool save(const AnswerRecord& record, std::string* why = nullptr) override;

  ScanReport scan(const std::function<bool()>& start,
                  const std::function<bool(const AnswerRecord&)>& record) override;
  bool lookAt(uint64_t number, Text& name, RecordDigest& digest) override;
  RemoveResult remove(uint64_t number, const RecordDigest* expected = nullptr) override;
  StoreOutcome readWhole(std::string& bytes, std::string* why = nullptr) override;
  StoreOutcome replaceWhole(std::string_view bytes, uint64_t* records = nullptr,
                            std::string* why = nullptr) override;
  AddResult addOffered(std::string_view bytes) override;

  FileSystem& files() override { return files_; }
  RecordIndex& index() override { return index_; }

 private:
  FileSystem& files_;
  RecordIndex index_;
};

// A shared room's answer file, read as a folder's is; a save goes into the
// room through the outbox of the device (the user's data folder), where it
// waits while the room cannot be reached, and what waits is sent at every
// save and as a view begins.
class RoomAnswerStore final : public LocalAnswerStore {
 public:
  // Told, after the start's sending, every save and every view's start, how
  // many surveys wait for this room, whether the room is full (its server
  // refused the last write as too large: they wait until its host acts) and
  // the last reason the outbox gave (empty when none wait).
  using Waiting = std::function<void(size_t waiting, bool full, const std::string& why)>;

  // `files` are the room's files as the program uses them (they may wrap
  // `room`); `report` is told in one line that surveys wait, and why;
  // `failed`, that a view found the room unreadable, and why (the view
  // itself shows what it shows of no answers), and that the room lost
  // answers this device saw, unless `lost` is given to be told that. The
  // device's last copy of the room is kept in `copies` (beside the outbox),
  // or, without it, only for this run and never kept as a file.
  RoomAnswerStore(FileSystem& files, RoomFileSystem& room, FileSystem& device,
                  Outbox::Report report, Waiting waiting = nullptr, Outbox::Report failed = nullptr,
                  FileSystem* copies = nullptr, RoomCopy::Lost lost = nullptr);

  // The start of a view, with the sending of what waits, is one read of
  // the room; a save, with the sending of what waited before it, one change:
  // each within the room's bound of its kind as a whole.
  RecordCount open() override;
  bool save(const AnswerRecord& record, std::string* why = nullptr) override;
  bool changesElsewhere() override { return true; }
  RecordCount recount(const std::function<bool()>& giveUp) override;
  bool roomFull() const override { return full_; }

  // Sends what waits for this room, oldest first, as one read of the room.
  void send();
  // The surveys that wait for this room.
  size_t waiting() { return outbox_.waiting(); }

 private:
  void tellWaiting();

  RoomFileSystem& room_;
  bool full_ = false;
  Outbox::Report report_;
  Waiting waiting_;
  Outbox::Report failed_;
  std::string lastWhy_;
  Outbox outbox_;
  std::unique_ptr<FileSystem> inMemory_;
  // Shared with the room's notice of a new copy, which may outlive the
  // store.
  std::shared_ptr<RoomCopy> copy_;
};

}  // namespace vm
