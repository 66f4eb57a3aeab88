#include "xbase/table/cdx/key_sorter.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <unistd.h>

#include "xbase/core/error.h"
#include "xbase/platform/files.h"
#include "xbase/platform/platform.h"

namespace xb::cdx {
namespace {

constexpr size_t kWriteBuffer = size_t(1) << 20;
constexpr size_t kReadBuffer = size_t(64) << 10;
constexpr size_t kAhead = 64;

}  // namespace

// The runs of one sorter share a single temporary file, one after another; it goes away with
// the sorter whatever way the build ends.
struct KeySorter::Run {
  uint64_t off = 0;    // where the run starts in the file
  uint64_t count = 0;  // entries
  // Reading: a window of whole entries.
  std::vector<uint8_t> buf;
  size_t at = 0, have = 0;  // entry index in buf, entries in buf
  uint64_t nextOff = 0, left = 0;
};

struct KeySorter::Cursor {
  const uint8_t* key = nullptr;
  uint32_t rec = 0;
  Run* run = nullptr;  // null: the chunk still in memory
};

struct KeySorter::Merge {
  std::vector<Cursor> cursors;
  std::vector<Cursor*> heap;
  std::string cur, prev;
  bool havePrev = false;
};

KeySorter::Defaults& KeySorter::defaults() {
  static Defaults d;
  return d;
}

KeySorter::KeySorter(int keyLen, uint8_t fill, bool unique, std::string tempDir, size_t budget)
    : keyLen_(keyLen), fill_(fill), unique_(unique), tempDir_(std::move(tempDir)),
      budget_(budget ? budget : defaults().budget) {
  if (!defaults().tempDir.empty()) tempDir_ = defaults().tempDir;
  if (tempDir_.empty()) {
    const char* t = std::getenv("TMPDIR");
    tempDir_ = t && *t ? t : "/tmp";
  }
}

KeySorter::~KeySorter() { closeFile(); }

KeySorter::KeySorter(KeySorter&& o) noexcept { *this = std::move(o); }

KeySorter& KeySorter::operator=(KeySorter&& o) noexcept {
  if (this == &o) return *this;
  closeFile();
  keyLen_ = o.keyLen_;
  fill_ = o.fill_;
  unique_ = o.unique_;
  tempDir_ = std::move(o.tempDir_);
  budget_ = o.budget_;
  packed_ = std::move(o.packed_);
  recs_ = std::move(o.recs_);
  rising_ = o.rising_;
  order_ = std::move(o.order_);
  pos_ = o.pos_;
  prev_ = o.prev_;
  maxRec_ = o.maxRec_;
  added_ = o.added_;
  finished_ = o.finished_;
  runs_ = std::move(o.runs_);
  merge_ = std::move(o.merge_);
  tempPath_ = std::move(o.tempPath_);
  fd_ = std::exchange(o.fd_, -1);
  tempNamed_ = std::exchange(o.tempNamed_, false);
  fileSize_ = o.fileSize_;
  o.tempPath_.clear();
  return *this;
}

void KeySorter::closeFile() noexcept {
  // The runs are scratch: their close and removal lose nothing, and a file left behind by
  // a failed removal sits in the temporary folder only.
  if (fd_ >= 0) files().close(fd_);
  fd_ = -1;
  if (tempNamed_) files().unlink(tempPath_);
  tempNamed_ = false;
  tempPath_.clear();
}

size_t KeySorter::runCount() const { return runs_.size(); }

void KeySorter::reserve(uint64_t n) {
  const size_t per = size_t(keyLen_) + 4;
  n = std::min<uint64_t>(n, budget_ / per + 1);
  packed_.reserve(size_t(n) * size_t(keyLen_));
  recs_.reserve(size_t(n));
}

void KeySorter::add(std::string_view key, uint32_t rec) {
  const size_t kl = size_t(keyLen_);
  if (key.size() >= kl) {
    packed_.append(key.data(), kl);
  } else {
    packed_.append(key.data(), key.size());
    packed_.append(kl - key.size(), char(fill_));
  }
  if (!recs_.empty() && rec <= recs_.back()) rising_ = false;
  recs_.push_back(rec);
  maxRec_ = std::max(maxRec_, rec);
  ++added_;
  if (packed_.size() + recs_.size() * sizeof(uint32_t) >= budget_) spill();
}

// Sorted by (key, record). Keys come in record order: a stable sort on the key bytes, last
// byte first, leaves equal keys in record order; a byte position where every key has the
// same byte (a blank margin, a common prefix) costs no pass.
void KeySorter::sortChunk() {
  const size_t n = recs_.size(), kl = size_t(keyLen_);
  order_.resize(n);
  for (size_t i = 0; i < n; ++i) order_[i] = uint32_t(i);
  pos_ = 0;
  prev_ = nullptr;
  const auto* bytes = reinterpret_cast<const uint8_t*>(packed_.data());
  if (rising_) {
    std::vector<uint32_t> tmp(n);
    for (size_t pos = kl; pos-- > 0;) {
      size_t count[257] = {};
      for (size_t i = 0; i < n; ++i) ++count[size_t(bytes[i * kl + pos]) + 1];
      if (n == 0 || count[size_t(bytes[pos]) + 1] == n) continue;
      for (size_t b = 1; b < 257; ++b) count[b] += count[b - 1];
      for (uint32_t i : order_) tmp[count[bytes[size_t(i) * kl + pos]]++] = i;
      order_.swap(tmp);
    }
  } else {
    const uint32_t* recs = recs_.data();
    std::sort(order_.begin(), order_.end(), [&](uint32_t a, uint32_t b) {
      int c = std::memcmp(bytes + size_t(a) * kl, bytes + size_t(b) * kl, kl);
      return c < 0 || (c == 0 && recs[a] < recs[b]);
    });
  }
}

void KeySorter::spill() {
  if (recs_.empty()) return;
  sortChunk();
  if (fd_ < 0) {
    std::string dir = tempDir_;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    // A name of this process's own, made exclusively: one taken already (a run of another
    // process, or a name planted there) is passed over.
    static std::atomic<unsigned> made{0};
    const std::string stem = dir + "xbsort" + std::to_string(::getpid()) + "_";
    std::string path;
    int fd = -1, err = EEXIST;
    for (int tries = 0; err == EEXIST && tries < 100; ++tries) {
      path = stem + std::to_string(made.fetch_add(1));
      err = files().createNew(path, fd);
    }
    if (err != 0) throw tableCreateError(path, err);
    fd_ = fd;
    tempPath_ = path;
    // The runs hold the tables' keys and are this process's alone: the name goes at once
    // (the open file stays), so no one else opens them and a program killed while sorting
    // leaves none behind. One that cannot go now goes when the sorter does.
    tempNamed_ = files().unlink(path) != 0;
  }
  const size_t kl = size_t(keyLen_), es = kl + 4;
  auto run = std::make_unique<Run>();
  run->off = fileSize_;
  std::vector<uint8_t> out;
  out.reserve(std::min(kWriteBuffer, order_.size() * es));
  auto flushOut = [&] {
    if (const int e = files().writeAt(fd_, int64_t(fileSize_), out.data(), out.size())) throw writeError(tempPath_, e);
    fileSize_ += out.size();
    out.clear();
  };
  const auto* bytes = reinterpret_cast<const uint8_t*>(packed_.data());
  const uint8_t* prev = nullptr;
  for (uint32_t i : order_) {
    const uint8_t* k = bytes + size_t(i) * kl;
    if (unique_ && prev && std::memcmp(k, prev, kl) == 0) continue;
    prev = k;
    if (out.size() + es > out.capacity()) flushOut();
    out.insert(out.end(), k, k + kl);
    uint8_t r[4];
    std::memcpy(r, &recs_[i], 4);
    out.insert(out.end(), r, r + 4);
    ++run->count;
  }
  flushOut();
  runs_.push_back(std::move(run));
  packed_.clear();
  recs_.clear();
  order_.clear();
  rising_ = true;
}

void KeySorter::finish() {
  if (finished_) return;
  finished_ = true;
  sortChunk();
  if (runs_.empty()) return;
  // Merge the runs with the chunk still in memory. The read windows share about one budget.
  const size_t es = size_t(keyLen_) + 4;
  size_t window = std::min(kReadBuffer, budget_ / (runs_.size() + 1));
  window = std::max(es, window / es * es);
  merge_ = std::make_unique<Merge>();
  merge_->cur.resize(size_t(keyLen_));
  merge_->prev.resize(size_t(keyLen_));
  merge_->cursors.reserve(runs_.size() + 1);
  for (auto& r : runs_) {
    r->buf.resize(window);
    r->nextOff = r->off;
    r->left = r->count;
    merge_->cursors.push_back({nullptr, 0, r.get()});
  }
  if (!order_.empty()) merge_->cursors.push_back({nullptr, 0, nullptr});
  for (auto& c : merge_->cursors)
    if (advance(c)) merge_->heap.push_back(&c);
  std::make_heap(merge_->heap.begin(), merge_->heap.end(), Later{size_t(keyLen_)});
}

bool KeySorter::advance(Cursor& c) {
  const size_t kl = size_t(keyLen_);
  if (!c.run) {
    if (pos_ >= order_.size()) return false;
    const uint32_t i = order_[pos_++];
    c.key = reinterpret_cast<const uint8_t*>(packed_.data()) + size_t(i) * kl;
    c.rec = recs_[i];
    return true;
  }
  Run& r = *c.run;
  const size_t es = kl + 4;
  if (r.at >= r.have) {
    if (r.left == 0) return false;
    const size_t n = size_t(std::min<uint64_t>(r.left, r.buf.size() / es));
    size_t got = 0;
    if (const int e = files().readAt(fd_, int64_t(r.nextOff), r.buf.data(), n * es, got)) throw readError(tempPath_, e);
    if (got != n * es) throw readError(tempPath_, EIO);  // the run was cut under it
    r.nextOff += got;
    r.left -= n;
    r.have = n;
    r.at = 0;
  }
  const uint8_t* e = r.buf.data() + r.at * es;
  c.key = e;
  std::memcpy(&c.rec, e + kl, 4);
  ++r.at;
  return true;
}

bool KeySorter::Later::operator()(const Cursor* a, const Cursor* b) const {
  const int c = std::memcmp(a->key, b->key, kl);
  return c > 0 || (c == 0 && a->rec > b->rec);
}

bool KeySorter::next(const uint8_t*& key, uint32_t& rec) {
  if (!finished_) finish();
  if (!merge_) {
    const size_t kl = size_t(keyLen_);
    const auto* base = reinterpret_cast<const uint8_t*>(packed_.data());
    while (pos_ < order_.size()) {
      // The chunk is read in sorted order, all over memory: ask for the entries a little
      // ahead so the builder does not wait on each one.
      if (pos_ + kAhead < order_.size()) {
        const uint32_t a = order_[pos_ + kAhead];
        __builtin_prefetch(base + size_t(a) * kl);
        __builtin_prefetch(&recs_[a]);
      }
      const uint32_t i = order_[pos_++];
      const uint8_t* k = base + size_t(i) * kl;
      // A unique order keeps the lowest record of each key: the first one met.
      if (unique_ && prev_ && std::memcmp(k, prev_, kl) == 0) continue;
      prev_ = k;
      key = k;
      rec = recs_[i];
      return true;
    }
    return false;
  }
  Merge& m = *merge_;
  const Later later{size_t(keyLen_)};
  while (!m.heap.empty()) {
    std::pop_heap(m.heap.begin(), m.heap.end(), later);
    Cursor* c = m.heap.back();
    std::memcpy(m.cur.data(), c->key, m.cur.size());
    const uint32_t r = c->rec;
    if (advance(*c)) std::push_heap(m.heap.begin(), m.heap.end(), later);
    else m.heap.pop_back();
    if (unique_ && m.havePrev && m.cur == m.prev) continue;
    m.cur.swap(m.prev);
    m.havePrev = true;
    key = reinterpret_cast<const uint8_t*>(m.prev.data());
    rec = r;
    return true;
  }
  return false;
}

}  // namespace xb::cdx
