#include "vantu/analysis/item_cuts.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "support/fatal.hpp"
#include "support/ordered_tasks.hpp"
#include "support/text_arena.hpp"
#include "support/thread_scratch.hpp"
#include "text/tokenizer.hpp"
#include "vantu/features/field_texts.hpp"
#include "vantu/features/word_shapes.hpp"
#include "vantu/vantu_exception.hpp"

namespace vantu {

namespace {

// Records read and cut together, at most this many at a time, in tasks of
// support::kItemsPerTask.
constexpr std::size_t kBatchSize = 4 * support::kItemBatch;
constexpr std::size_t kTaskSize = support::kItemsPerTask;
constexpr std::size_t kBlockSize = std::size_t{1} << 22;
// The numbers of items stay below this.
constexpr std::size_t kMaxItems = UINT32_MAX;

// A word that the vocabulary does not know yet: this bit and its number among the new
// words of its task.
constexpr std::uint32_t kNewWordBit = std::uint32_t{1} << 31;

std::optional<std::vector<std::string>> columnNamesOf(const FactorExtraction& extraction) {
  if (!extraction.inputHeader) return std::nullopt;
  return extraction.inputHeader->columnNames();
}

// The most bytes that an entry of a task's items takes when written: a number of 32 bits
// in five; a value's two halves in nine, a length's in ten.
constexpr std::size_t kMostBytesPerEntry = 5;

void writeNumber(std::uint8_t*& out, std::uint64_t number) {
  while (number >= 0x80) {
    *out++ = static_cast<std::uint8_t>(number | 0x80);
    number >>= 7;
  }
  *out++ = static_cast<std::uint8_t>(number);
}

// The chunks of a thread's copies of the texts of its task's fields: ordinary pages, as
// a task holds few texts.
constexpr std::size_t kFieldTextChunk = std::size_t{1} << 16;

// The distinct numbers of one field at a time, in an open-addressed table whose entries
// carry the number of the field they belong to: emptied for the next field at once.
class FieldNumberSet {
 public:
  // Empty, with room for `count` numbers.
  void startField(std::size_t count) {
    if (2 * count > entries_.size()) {
      entries_.assign(std::bit_ceil(std::max<std::size_t>(2 * count, 64)), Entry{});
      field_ = 0;
    }
    if (++field_ == 0) {
      std::fill(entries_.begin(), entries_.end(), Entry{});
      field_ = 1;
    }
  }

  // Whether the number is new in the field; it is in the field from now on.
  bool insert(std::uint32_t number) {
    const std::size_t mask = entries_.size() - 1;
    for (std::size_t at = (std::uint64_t{number} * 0x9e3779b97f4a7c15ULL) >> 32 & mask;; at = (at + 1) & mask) {
      Entry& entry = entries_[at];
      if (entry.field != field_) {
        entry = Entry{field_, number};
        return true;
      }
      if (entry.number == number) return false;
    }
  }

 private:
  struct Entry {
    std::uint32_t field = 0;
    std::uint32_t number = 0;
  };
  std::vector<Entry> entries_;
  std::uint32_t field_ = 0;
};

// A field of an item as the first pass of a task leaves it: its namespace, its
// numerical observation, and the end of its words (with repeats) among the task's, which
// begin where the field before ends.
struct FieldWords {
  NamespaceId ns = 0;
  NumericalObservation numerical;
  std::size_t wordsEnd = 0;
};

// What a thread cuts a task's items into before their words are numbered: every field's
// words one field after another, each word's slot in the vocabulary asked for as it
// comes, so that the lookups that follow find it in the cache.
struct TaskWords {
  support::TextArena texts{kFieldTextChunk};  // that the words view into
  std::string tokenized;                      // the text of a field, tokenized
  std::vector<std::string_view> words;
  std::vector<std::uint64_t> hashes;  // of the words
  std::vector<FieldWords> fields;
  std::vector<std::size_t> fieldEnds;  // of each item
  FieldNumberSet seen;

  void clear() {
    texts.reset();
    words.clear();
    hashes.clear();
    fields.clear();
    fieldEnds.clear();
  }
  // The item being cut forgotten, its fields from `firstField` on.
  void dropItemFrom(std::size_t firstField) {
    fields.resize(firstField);
    const std::size_t wordCount = firstField == 0 ? 0 : fields.back().wordsEnd;
    words.resize(wordCount);
    hashes.resize(wordCount);
  }
};

// What one task cuts its items into. An item: its field count, then for every field
// its namespace, its word count, with numerical features whether it has a value, the
// value's two halves and the length's two halves, then its distinct words in the order
// of their first occurrence (a new one marked). Then the items written as bytes, with
// the new words' numbers in the vocabulary.
struct TaskCut {
  std::vector<std::uint32_t> items;
  std::vector<std::pair<std::size_t, std::exception_ptr>> failures;  // by place in the task
  Vocabulary newWords;                 // that the run's vocabulary does not know yet
  std::vector<std::string> newShapes;  // of the new words, with word shapes
  std::vector<std::uint32_t> newWordNumbers;  // in the run's vocabulary, by number in newWords
  std::vector<std::uint8_t> bytes;      // the items one after the other, up to the last end
  std::vector<std::size_t> itemEnds;    // in bytes
  NamespaceId largestNamespace = 0;

  void clear() {
    items.clear();
    failures.clear();
    newWords.clear();
    newShapes.clear();
  }
};

void pushHalves(std::vector<std::uint32_t>& items, std::uint64_t bits) {
  items.push_back(static_cast<std::uint32_t>(bits));
  items.push_back(static_cast<std::uint32_t>(bits >> 32));
}

std::uint64_t joinHalves(const std::uint32_t* halves) { return std::uint64_t{halves[0]} | std::uint64_t{halves[1]} << 32; }

}  // namespace

ItemCuts::ItemCuts(const FactorExtraction& extraction)
    : numericalFeatures_(extraction.options.numericalFeatures), namespaces_(columnNamesOf(extraction)) {}

const std::uint8_t* ItemCuts::bytesOf(std::size_t item) const {
  const std::uint64_t place = places_[item];
  return blocks_[place >> 32].get() + (place & UINT32_MAX);
}

class ItemCutter {
 public:
  ItemCutter(const FactorExtraction& extraction, ItemCuts& cuts) : extraction_(extraction), cuts_(cuts) {}

  // The records cut in tasks on the threads of `onThreads`, then their new words
  // numbered task after task, their items written as bytes on the threads again, and
  // kept in order.
  void cutBatch(std::span<const LineRecordView> batch, support::OrderedTasks& onThreads) {
    const std::size_t tasks = support::OrderedTasks::taskCount(batch.size(), kTaskSize);
    const auto recordsOf = [&](std::size_t t) {
      return batch.subspan(t * kTaskSize, std::min(kTaskSize, batch.size() - t * kTaskSize));
    };
    if (tasks_.size() < tasks) tasks_.resize(tasks);
    onThreads.run(tasks, [&](std::size_t t) { cutTask(recordsOf(t), tasks_[t]); });
    for (std::size_t t = 0; t < tasks; ++t) numberNewWords(tasks_[t]);
    const std::size_t first = makeRoomForItems(batch.size());
    onThreads.run(tasks, [&](std::size_t t) {
      writeBytes(tasks_[t], recordsOf(t).size());
      keep(tasks_[t], recordsOf(t), first + t * kTaskSize);
    });
    for (std::size_t t = 0; t < tasks; ++t) keepFailures(tasks_[t], first + t * kTaskSize);
  }

 private:
  // On a thread of its own: the vocabularies are only read. An item's words are numbered
  // once the next item's are cut, by when their slots have come into the cache.
  void cutTask(std::span<const LineRecordView> records, TaskCut& task) const {
    TaskWords& words = support::threadScratch<TaskWords>();
    task.clear();
    words.clear();
    for (std::size_t i = 0; i < records.size(); ++i) {
      const std::size_t firstField = words.fields.size();
      try {
        cutItemWords(records[i], words);
      } catch (...) {
        words.dropItemFrom(firstField);
        task.failures.emplace_back(i, std::current_exception());
      }
      words.fieldEnds.push_back(words.fields.size());
      if (i > 0) numberItemWords(i - 1, words, task);
    }
    if (!records.empty()) numberItemWords(records.size() - 1, words, task);
  }

  void cutItemWords(const LineRecordView& record, TaskWords& words) const {
    forEachRecordFieldAt(extraction_, record, [&](FieldPlace place, std::string_view text) {
      FieldWords& field = words.fields.emplace_back();
      field.ns = namespaceOf(place);
      if (cuts_.numericalFeatures_) {
        const NumericalFactor numerical = numericalFactorOf(text);
        field.numerical = NumericalObservation{numerical.value, numerical.length};
      }
      if (extraction_.tokenizer) {
        tokenizeInto(extraction_.tokenizer, text, words.tokenized);
        text = words.tokenized;
      }
      forEachFieldWord(extraction_.tokenizer.has_value(), words.texts.keep(text), [&](std::string_view word) {
        const std::uint64_t hash = Vocabulary::hashOf(word);
        cuts_.words_.prefetch(hash);
        words.words.push_back(word);
        words.hashes.push_back(hash);
      });
      field.wordsEnd = words.words.size();
    });
  }

  // The task's item with the numbers of its fields' distinct words.
  void numberItemWords(std::size_t item, TaskWords& words, TaskCut& task) const {
    std::vector<std::uint32_t>& items = task.items;
    std::size_t field = item == 0 ? 0 : words.fieldEnds[item - 1];
    const std::size_t fieldsEnd = words.fieldEnds[item];
    std::size_t word = field == 0 ? 0 : words.fields[field - 1].wordsEnd;
    items.push_back(static_cast<std::uint32_t>(fieldsEnd - field));
    for (; field < fieldsEnd; ++field) {
      const FieldWords& cut = words.fields[field];
      items.push_back(cut.ns);
      const std::size_t wordCount = items.size();
      items.push_back(0);
      if (cuts_.numericalFeatures_) {
        items.push_back(cut.numerical.value ? 1 : 0);
        pushHalves(items, std::bit_cast<std::uint64_t>(cut.numerical.value.value_or(0.0)));
        pushHalves(items, static_cast<std::uint64_t>(cut.numerical.length));
      }
      words.seen.startField(cut.wordsEnd - word);
      const std::size_t firstWord = items.size();
      for (; word < cut.wordsEnd; ++word) {
        const std::uint32_t number = numberOf(words.words[word], words.hashes[word], task);
        if (words.seen.insert(number)) items.push_back(number);
      }
      items[wordCount] = static_cast<std::uint32_t>(items.size() - firstWord);
    }
  }

  NamespaceId namespaceOf(FieldPlace place) const {
    switch (place.kind) {
      case FieldPlace::Kind::Expected:
        return kExpectedNamespace;
      case FieldPlace::Kind::InputColumn:
        return cuts_.namespaces_.ofInputColumn(place.column);
      case FieldPlace::Kind::Output:
        return kOutputNamespace;
    }
    support::fatal("unknown field place");
  }

  // `hash` is Vocabulary::hashOf(word).
  std::uint32_t numberOf(std::string_view word, std::uint64_t hash, TaskCut& task) const {
    if (const std::optional<std::uint32_t> known = cuts_.words_.find(word, hash)) return *known;
    const std::size_t before = task.newWords.size();
    const std::uint32_t number = task.newWords.add(word, hash);
    if (extraction_.options.wordShapes && task.newWords.size() > before) task.newShapes.push_back(wordShape(word));
    return kNewWordBit | number;
  }

  // The vocabulary numbers of the task's new words, in the order of their first
  // occurrence.
  void numberNewWords(TaskCut& task) {
    task.newWordNumbers.resize(task.newWords.size());
    for (std::uint32_t i = 0; i < task.newWords.size(); ++i) {
      const std::string_view word = task.newWords.text(i);
      const std::uint32_t number = cuts_.words_.add(word, Vocabulary::hashOf(word));
      task.newWordNumbers[i] = number;
      if (extraction_.options.wordShapes && number == cuts_.shapeOfWord_.size()) {
        const std::string& shape = task.newShapes[i];
        cuts_.shapeOfWord_.push_back(cuts_.shapes_.add(shape, Vocabulary::hashOf(shape)));
        cuts_.shapeCount_ = cuts_.shapes_.size();
      }
    }
  }

  // On a thread of its own: the task's items written as bytes, into room enough for the
  // most that they can take.
  void writeBytes(TaskCut& task, std::size_t itemCount) const {
    const std::size_t room = kMostBytesPerEntry * task.items.size();
    if (task.bytes.size() < room) task.bytes.resize(room);
    std::uint8_t* const begin = task.bytes.data();
    std::uint8_t* out = begin;
    task.itemEnds.clear();
    task.largestNamespace = 0;
    const std::uint32_t* at = task.items.data();
    for (std::size_t item = 0; item < itemCount; ++item) {
      const std::uint32_t fields = *at++;
      writeNumber(out, fields);
      for (std::uint32_t f = 0; f < fields; ++f) {
        const NamespaceId ns = *at++;
        task.largestNamespace = std::max(task.largestNamespace, ns);
        const std::uint32_t count = *at++;
        writeNumber(out, ns);
        writeNumber(out, count);
        if (cuts_.numericalFeatures_) {
          const bool hasValue = at[0] != 0;
          *out++ = hasValue ? 1 : 0;
          if (hasValue) {
            const std::uint64_t value = joinHalves(at + 1);
            for (int b = 0; b < 8; ++b) *out++ = static_cast<std::uint8_t>(value >> (8 * b));
          }
          writeNumber(out, joinHalves(at + 3));
          at += 5;
        }
        for (std::uint32_t w = 0; w < count; ++w, ++at) {
          writeNumber(out, (*at & kNewWordBit) != 0 ? task.newWordNumbers[*at & ~kNewWordBit] : *at);
        }
      }
      task.itemEnds.push_back(static_cast<std::size_t>(out - begin));
    }
  }

  // The numbers of the batch's items from the one returned on: their places, scores and
  // line numbers are then filled by their tasks.
  std::size_t makeRoomForItems(std::size_t count) {
    const std::size_t first = cuts_.size();
    if (first + count > kMaxItems) {
      throw VantuException(
          failure::OtherException{"more than " + std::to_string(kMaxItems) + " items to rank features by"});
    }
    cuts_.scores_.resize(first + count);
    cuts_.places_.resize(first + count);
    cuts_.lineNumbers_.resize(first + count);
    return first;
  }

  // On a thread of its own: the task's items, numbered from `first`, kept with their
  // scores and line numbers, their bytes side by side in rooms of the blocks: one room for
  // the whole task unless an item would start beyond the 32 bits of a place's offset.
  void keep(const TaskCut& task, std::span<const LineRecordView> records, std::size_t first) {
    std::size_t begin = 0;  // of the room's first item, in the task's bytes
    for (std::size_t i = 0; i < records.size();) {
      std::size_t end = i + 1;
      while (end < records.size() && task.itemEnds[end - 1] - begin <= UINT32_MAX) ++end;
      const std::size_t roomEnd = task.itemEnds[end - 1];
      const ByteRoom room = roomForBytes(roomEnd - begin);
      std::copy(task.bytes.begin() + static_cast<std::ptrdiff_t>(begin),
                task.bytes.begin() + static_cast<std::ptrdiff_t>(roomEnd), room.bytes);
      for (std::size_t start = begin; i < end; start = task.itemEnds[i++]) {
        cuts_.places_[first + i] = room.place + (start - begin);
        cuts_.scores_[first + i] = records[i].score;
        cuts_.lineNumbers_[first + i] = lineNamedFor(records[i]);
      }
      begin = roomEnd;
    }
  }

  struct ByteRoom {
    std::uint64_t place;  // its block and offset
    std::uint8_t* bytes;
  };

  // Room for `size` bytes, taken from the last block while it has room: a room's items
  // lie in one block, the rooms in an order of their own (the places say where).
  ByteRoom roomForBytes(std::size_t size) {
    const std::lock_guard lock(blocksMutex_);
    if (cuts_.blocks_.empty() || cuts_.blockSize_ - cuts_.blockUsed_ < size) {
      cuts_.blockSize_ = std::max(kBlockSize, size);
      cuts_.blocks_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(cuts_.blockSize_));
      cuts_.blockUsed_ = 0;
    }
    const ByteRoom room{std::uint64_t{cuts_.blocks_.size() - 1} << 32 | cuts_.blockUsed_,
                        cuts_.blocks_.back().get() + cuts_.blockUsed_};
    cuts_.blockUsed_ += size;
    return room;
  }

  // The task's failures and its largest namespace, in task order.
  void keepFailures(const TaskCut& task, std::size_t first) {
    cuts_.namespaceCount_ = std::max<std::size_t>(cuts_.namespaceCount_, std::size_t{task.largestNamespace} + 1);
    for (const auto& [place, error] : task.failures) cuts_.failures_.emplace_back(first + place, error);
  }

  const FactorExtraction& extraction_;
  ItemCuts& cuts_;
  std::vector<TaskCut> tasks_;
  std::mutex blocksMutex_;  // over the blocks and the room used in the last
};

namespace {

// Records read together, their texts kept beside them.
struct RecordBatch {
  support::TextArena texts;
  std::vector<LineRecordView> records;

  void readFrom(support::Stream<LineRecordView>& stream) {
    texts.reset();
    records.clear();
    while (records.size() < kBatchSize) {
      const std::optional<LineRecordView> record = stream.next();
      if (!record) return;
      records.push_back(keepRecord(texts, *record));
    }
  }
};

}  // namespace

// Each batch is read on a thread of the ordered helper's pipeline while the one before is
// cut (on one thread, read before it is cut).
ItemCuts cutItems(support::Stream<LineRecordView>& records, const FactorExtraction& extraction,
                  support::OrderedTasks& tasks) {
  // The header's names are read at their first use: before the threads share them.
  if (extraction.inputHeader) extraction.inputHeader->columnNames();
  ItemCuts cuts(extraction);
  ItemCutter cutter(extraction, cuts);
  std::array<RecordBatch, 2> batches;
  std::exception_ptr readingFailure;
  // Declared after what the reading uses: a read on its way is waited for before they go.
  // Two threads, of which the one read on its way takes one: with a single thread the
  // pipeline would run the read on this one.
  support::TaskPipeline reading(std::min(tasks.threadCount(), 2u));
  batches[0].readFrom(records);
  for (std::size_t k = 0; !batches[k % 2].records.empty(); ++k) {
    RecordBatch& next = batches[(k + 1) % 2];
    reading.start([&] {
      try {
        next.readFrom(records);
      } catch (...) {
        readingFailure = std::current_exception();
      }
    });
    cutter.cutBatch(batches[k % 2].records, tasks);
    reading.awaitOldest();
    if (readingFailure) std::rethrow_exception(readingFailure);
  }
  return cuts;
}

}  // namespace vantu
