#include "xbase/table/cdx/bag_impl.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <utility>

#include "xbase/core/error.h"
#include "xbase/platform/platform.h"
#include "xbase/table/cdx/builder.h"
#include "xbase/table/cdx/leaf_codec.h"
#include "xbase/table/cdx/lock.h"
#include "xbase/table/output_file.h"

namespace xb::cdx {
namespace {

std::string upperName(std::string_view name) {
  std::string s(name.substr(0, std::min<size_t>(name.size(), fmt::kDirKeyLen)));
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string dirKey(std::string_view name) {
  std::string k = upperName(name);
  k.resize(fmt::kDirKeyLen, ' ');
  return k;
}

// A sorter with geometry G fed with KEYS (the pairs are released as they go in).
KeySorter fedSorter(const Bag& bag, const TagInfo& info,
                    std::vector<std::pair<std::string, uint32_t>>& keys) {
  KeySorter s = bag.sorter(info);
  s.reserve(keys.size());
  for (auto& [k, r] : keys) s.add(k, r);
  keys.clear();
  keys.shrink_to_fit();
  return s;
}

}  // namespace

// ---- opening and creating -------------------------------------------------------------------

std::unique_ptr<Bag> Bag::open(const std::string& path, bool shared, bool readonly) {
  // Read-write: never through a link nor a bag with a second name (files.h).
  int fd = -1;
  if (const int err = readonly ? files().openRead(path, fd) : files().openWrite(path, fd))
    throw openError(1003, path, err);
  if (!lock::openMode(fd, shared)) {
    files().close(fd);  // nothing written through it
    throw openError(1003, path, 32);  // held in a conflicting mode elsewhere (sharing violation)
  }
  auto bag = std::make_unique<BagImpl>(path, fd, shared, readonly);
  bag->load();
  return bag;
}

std::unique_ptr<Bag> Bag::create(const std::string& path, bool shared) {
  int fd = -1;
  // Nobody may be using the bag this one replaces.
  if (files().openWrite(path, fd) == 0) {
    const bool free = lock::openMode(fd, false);
    if (const int err = files().close(fd); err != 0 || !free) throw tableCreateError(path, free ? err : 32);
  }
  fd = -1;
  const std::string at = path + std::string(kNewFileSuffix);
  if (const int err = files().openCreate(at, fd)) throw tableCreateError(path, err);
  // The exclusive lock comes before the truncation, so nobody reading the old file loses it.
  if (!lock::openMode(fd, false)) {
    files().close(fd);
    throw tableCreateError(path, 32);
  }
  auto bag = std::make_unique<BagImpl>(path, fd, shared, false);
  bag->building_ = at;
  bag->initialize();
  if (shared) lock::openMode(fd, true);
  return bag;
}

BagImpl::BagImpl(std::string path, int fd, bool shared, bool readonly)
    : pf_(std::move(path), fd), shared_(shared), readonly_(readonly) {}

BagImpl::~BagImpl() {
  if (!pf_.isOpen()) return;
  // Not closed by its work area (a bag dropped by SET INDEX, a work area given up): what
  // close() would throw is kept for the program's next safe point.
  deferFailures([this] { close(); });
}

void BagImpl::initialize() {
  pf_.truncate(0);
  uint8_t hdr[fmt::kHeaderSize] = {};
  fmt::put32(hdr + fmt::kHdrRoot, fmt::kHeaderSize);
  fmt::put16(hdr + fmt::kHdrKeyLen, fmt::kDirKeyLen);
  hdr[fmt::kHdrOptions] = fmt::kOptDirectory;
  hdr[fmt::kHdrSignature] = fmt::kSignature;
  fmt::put16(hdr + fmt::kHdrHeaderLen, fmt::kHeaderSize);
  fmt::put16(hdr + fmt::kHdrPageLen, fmt::kPageSize);
  std::memcpy(hdr + fmt::kHdrEngineSig, fmt::kEngineSig, 4);
  fmt::put16(hdr + fmt::kHdrForPos, 1);
  fmt::put16(hdr + fmt::kHdrForLen, 1);
  fmt::put16(hdr + fmt::kHdrKeyPos, 0);
  fmt::put16(hdr + fmt::kHdrKeyLenExpr, 1);
  pf_.write(0, hdr, fmt::kHeaderSize);
  Node root;
  root.off = fmt::kHeaderSize;
  root.root = true;
  root.keyLen = fmt::kDirKeyLen;
  uint8_t page[fmt::kPageSize];
  leaf::encode(root, KeyGeom{fmt::kDirKeyLen, ' '}, page);
  pf_.write(fmt::kHeaderSize, page);
  pf_.setFreeHead(0);
  TagInfo di;
  di.keyLen = fmt::kDirKeyLen;
  dir_ = std::make_unique<TagImpl>(*this, di, 0, fmt::kHeaderSize);
}

void BagImpl::load() {
  tags_.clear();
  if (pf_.fileSize() < fmt::kHeaderSize + fmt::kPageSize) throwCorruption(path(), "");
  pf_.refreshHeaderWords();
  ReadScope rs(*this);
  uint8_t hdr[fmt::kPageSize];
  pf_.read(0, hdr, "");
  const uint16_t keyLen = fmt::get16(hdr + fmt::kHdrKeyLen);
  if (hdr[fmt::kHdrSignature] != fmt::kSignature || keyLen == 0 || keyLen > fmt::kMaxKeyLen)
    throwCorruption(path(), "");
  // Only the 512-byte page layout with byte offsets is written by the engine; the other
  // variant (signalled by signature 21) is not supported.
  if (std::memcmp(hdr + fmt::kHdrEngineSig, fmt::kEngineSig, 4) == 0 &&
      (fmt::get16(hdr + fmt::kHdrHeaderLen) != fmt::kHeaderSize ||
       fmt::get16(hdr + fmt::kHdrPageLen) != fmt::kPageSize))
    throwCorruption(path(), "");
  TagInfo di;
  di.keyLen = keyLen;
  dir_ = std::make_unique<TagImpl>(*this, di, 0, fmt::get32(hdr + fmt::kHdrRoot));
  std::vector<std::pair<std::string, uint32_t>> names;
  dir_->walk([&](std::string_view k, uint32_t off) {
    std::string n(k);
    while (!n.empty() && (n.back() == ' ' || n.back() == '\0')) n.pop_back();
    names.emplace_back(n, off);
  });
  for (auto& [name, off] : names) tags_.push_back(readTag(name, off));
  std::sort(tags_.begin(), tags_.end(),
            [](auto& a, auto& b) { return a->headerOffset() < b->headerOffset(); });
}

std::unique_ptr<TagImpl> BagImpl::readTag(const std::string& name, uint32_t hdrOff) {
  if (hdrOff % fmt::kPageSize != 0 || uint64_t(hdrOff) + fmt::kHeaderSize > pf_.fileSize() ||
      hdrOff < fmt::kHeaderSize)
    throwCorruption(path(), name);
  uint8_t hdr[fmt::kHeaderSize];
  pf_.read(hdrOff, hdr, name, fmt::kHeaderSize);
  TagInfo info;
  info.name = name;
  info.keyLen = fmt::get16(hdr + fmt::kHdrKeyLen);
  const uint8_t opt = hdr[fmt::kHdrOptions];
  if (info.keyLen == 0 || info.keyLen > fmt::kMaxKeyLen || hdr[fmt::kHdrSignature] != fmt::kSignature)
    throwCorruption(path(), name);
  info.unique = opt & fmt::kOptUnique;
  info.descending = fmt::get16(hdr + fmt::kHdrDescending) != 0;
  const uint16_t kp = fmt::get16(hdr + fmt::kHdrKeyPos), kl = fmt::get16(hdr + fmt::kHdrKeyLenExpr);
  const uint16_t fp = fmt::get16(hdr + fmt::kHdrForPos), fl = fmt::get16(hdr + fmt::kHdrForLen);
  auto text = [&](uint16_t pos, uint16_t len) {
    if (len == 0 || pos + len > fmt::kPoolSize) throwCorruption(path(), name);
    const char* p = reinterpret_cast<const char*>(hdr + fmt::kHdrPool + pos);
    return std::string(p, strnlen(p, len));
  };
  info.keyExpr = text(kp, kl);
  info.forExpr = (opt & fmt::kOptFor) ? text(fp, fl) : std::string();
  uint32_t root = fmt::get32(hdr + fmt::kHdrRoot);
  if (!pf_.isPage(root)) throwCorruption(path(), name);
  return std::make_unique<TagImpl>(*this, std::move(info), hdrOff, root);
}

// ---- tags ---------------------------------------------------------------------------------

Tag* BagImpl::findTag(std::string_view name) {
  std::string n = upperName(name);
  for (auto& t : tags_)
    if (t->info().name == n) return t.get();
  return nullptr;
}

void BagImpl::writeTagHeader(const TagInfo& info, uint32_t hdrOff, uint32_t root) {
  uint8_t hdr[fmt::kHeaderSize] = {};
  fmt::put32(hdr + fmt::kHdrRoot, root);
  fmt::put16(hdr + fmt::kHdrKeyLen, info.keyLen);
  hdr[fmt::kHdrOptions] = uint8_t(fmt::kOptPlainTag | (info.unique ? fmt::kOptUnique : 0) |
                                  (info.forExpr.empty() ? 0 : fmt::kOptFor));
  hdr[fmt::kHdrSignature] = fmt::kSignature;
  fmt::put16(hdr + fmt::kHdrHeaderLen, fmt::kHeaderSize);
  fmt::put16(hdr + fmt::kHdrPageLen, fmt::kPageSize);
  fmt::put16(hdr + fmt::kHdrDescending, info.descending ? 1 : 0);
  const uint16_t kl = uint16_t(info.keyExpr.size() + 1), fl = uint16_t(info.forExpr.size() + 1);
  fmt::put16(hdr + fmt::kHdrForPos, kl);
  fmt::put16(hdr + fmt::kHdrForLen, fl);
  fmt::put16(hdr + fmt::kHdrKeyPos, 0);
  fmt::put16(hdr + fmt::kHdrKeyLenExpr, kl);
  std::memcpy(hdr + fmt::kHdrPool, info.keyExpr.data(), info.keyExpr.size());
  std::memcpy(hdr + fmt::kHdrPool + kl, info.forExpr.data(), info.forExpr.size());
  pf_.write(hdrOff, hdr, fmt::kHeaderSize);
}

KeySorter Bag::sorter(const TagInfo& info) const {
  // Runs spill beside the bag: the disk that holds the bag is the one meant to hold its size.
  const std::string& p = path();
  const size_t slash = p.rfind('/');
  std::string dir = slash == std::string::npos ? "." : p.substr(0, slash ? slash : 1);
  return KeySorter(info.keyLen, uint8_t(info.keyType == 'C' ? ' ' : 0), info.unique, dir);
}

Tag& BagImpl::createTag(const TagInfo& info, std::vector<std::pair<std::string, uint32_t>> keys,
                        uint32_t maxRec) {
  KeySorter s = fedSorter(*this, info, keys);
  return createTag(info, s, maxRec);
}

Tag& BagImpl::createTag(const TagInfo& infoIn, KeySorter& keys, uint32_t maxRec) {
  TagInfo info = infoIn;
  info.name = upperName(info.name);
  if (info.keyLen == 0 || info.keyLen > fmt::kMaxKeyLen)
    throw keyWidthError(info.name, path());
  if (info.name.empty() || info.keyExpr.size() + info.forExpr.size() > fmt::kMaxExprText)
    throw keyLimitExceeded(info.name, path());
  const KeyGeom g{info.keyLen, uint8_t(info.keyType == 'C' ? ' ' : 0)};
  if (keys.keyLen() != g.keyLen || keys.fill() != g.fill || keys.unique() != info.unique)
    throw invalidKey(path());  // a sorter made for another tag
  keys.finish();
  WriteScope ws(*this);
  for (size_t i = 0; i < tags_.size(); ++i)
    if (tags_[i]->info().name == info.name) {
      // Exclusive use recycles the old tag's pages; in shared use others may still read them.
      removeTag(i, !shared_);
      break;
    }
  const uint32_t hdrOff = pf_.appendPages(2);
  const uint32_t root = buildTree(pf_, g, keys, maxRec, info.name);
  writeTagHeader(info, hdrOff, root);
  dir_->insert(dirKey(info.name), hdrOff);
  tags_.push_back(std::make_unique<TagImpl>(*this, info, hdrOff, root));
  std::sort(tags_.begin(), tags_.end(),
            [](auto& a, auto& b) { return a->headerOffset() < b->headerOffset(); });
  touched();
  ws.end();
  if (!building_.empty()) flush();  // a new bag takes its name once its first tag is whole
  return *findTag(info.name);
}

void BagImpl::removeTag(size_t i, bool freePages) {
  TagImpl& t = *tags_[i];
  dir_->erase(dirKey(t.info().name), t.headerOffset());
  if (freePages) {
    for (uint32_t off : t.allPages()) pf_.freePage(off);
    pf_.freePage(t.headerOffset() + fmt::kPageSize);
    pf_.freePage(t.headerOffset());
  }
  tags_.erase(tags_.begin() + long(i));
  touched();
}

void BagImpl::dropTag(std::string_view name) {
  std::string n = upperName(name);
  WriteScope ws(*this);
  for (size_t i = 0; i < tags_.size(); ++i)
    if (tags_[i]->info().name == n) {
      removeTag(i, !shared_);
      break;
    }
  ws.end();
}

void BagImpl::zap() {
  if (shared_) {  // others may hold pages of this file: empty every tree where it stands
    WriteScope ws(*this);
    for (auto& t : tags_) t->clear();
    ws.end();
    return;
  }
  std::vector<KeySorter> none;
  reindex(none, 0);
}

void BagImpl::reindex(std::vector<std::vector<std::pair<std::string, uint32_t>>> keys,
                      uint32_t maxRec) {
  keys.resize(tags_.size());
  std::vector<KeySorter> sorters;
  sorters.reserve(tags_.size());
  for (size_t i = 0; i < tags_.size(); ++i)
    sorters.push_back(fedSorter(*this, tags_[i]->info(), keys[i]));
  reindex(sorters, maxRec);
}

void BagImpl::reindex(std::vector<KeySorter>& keys, uint32_t maxRec) {
  while (keys.size() < tags_.size()) keys.push_back(sorter(tags_[keys.size()]->info()));
  for (size_t i = 0; i < tags_.size(); ++i) {
    const TagImpl& t = *tags_[i];
    if (keys[i].keyLen() != t.geom().keyLen || keys[i].fill() != t.geom().fill ||
        keys[i].unique() != t.info().unique)
      throw invalidKey(path());  // a sorter made for another tag
    keys[i].finish();
  }
  WriteScope ws(*this);
  if (shared_) {  // the file cannot be rewritten under other users: refill each tree
    for (size_t i = 0; i < tags_.size(); ++i) {
      TagImpl& t = *tags_[i];
      t.clear();
      const size_t kl = size_t(t.geom().keyLen);
      const uint8_t* key;
      uint32_t rec;
      while (keys[i].next(key, rec))
        t.insert(std::string_view(reinterpret_cast<const char*>(key), kl), rec);
    }
    ws.end();
    return;
  }
  // Exclusive: the file is written anew, the orders built one after another in order-number
  // order, which gives the bytes of the engine's REINDEX.
  pf_.dropCache();
  auto tags = std::move(tags_);
  tags_.clear();
  initialize();
  for (size_t i = 0; i < tags.size(); ++i) {
    auto& t = tags[i];
    const uint32_t hdrOff = pf_.appendPages(2);
    const uint32_t root = buildTree(pf_, t->geom(), keys[i], maxRec, t->info().name);
    writeTagHeader(t->info(), hdrOff, root);
    dir_->insert(dirKey(t->info().name), hdrOff);
    t->relocate(hdrOff, root);
    tags_.push_back(std::move(t));
  }
  touched();
  ws.end();
}

// ---- locking and flushing -----------------------------------------------------------------

void BagImpl::revalidate() {
  if (!pf_.refreshHeaderWords()) return;
  pf_.dropCache();
  uint8_t b[4];
  pf_.read(0, b, "", 4);
  if (dir_) dir_->setRoot(fmt::get32(b));
  for (auto& t : tags_) {
    pf_.read(t->headerOffset(), b, t->info().name, 4);
    t->setRoot(fmt::get32(b));
  }
  ++gen_;
}

void BagImpl::unlockWrite() noexcept {
  // Called from a destructor: a failed flush or unlock is reported by the next operation.
  try {
    endWrite();
  } catch (...) {
    keepPending(std::current_exception());
  }
}

void BagImpl::keepPending(std::exception_ptr failure) noexcept {
  if (!pending_) pending_ = std::move(failure);
}

void BagImpl::rethrowPending() {
  if (pending_) std::rethrow_exception(std::exchange(pending_, nullptr));
}

void BagImpl::releaseIndex(bool keep) {
  // ENOLCK or EIO on a network share: whether the byte is still held is unknown, and the
  // operation that follows says so rather than this one, which already did its work.
  if (const int e = lock::indexUnlock(pf_.fd())) {
    if (!keep) throw lockError(path(), e);
    keepPending(std::make_exception_ptr(lockError(path(), e)));
  }
}

void BagImpl::beginRead() {
  rethrowPending();
  if (shared_ && readDepth_ == 0 && writeDepth_ == 0) {
    lock::indexLock(pf_.fd(), false, path());
    try {
      revalidate();
    } catch (...) {
      releaseIndex(true);
      throw;
    }
  }
  if (readDepth_ == 0 && writeDepth_ == 0) pf_.trimCache();
  ++readDepth_;
}

void BagImpl::endRead() noexcept {
  if (--readDepth_ == 0 && writeDepth_ == 0 && shared_) releaseIndex(true);
}

void BagImpl::beginWrite() {
  rethrowPending();
  if (readonly_) throw writeNotAllowed(path());
  if (writeDepth_ == 0) {
    if (readDepth_ != 0) throw lockError(path());
    if (shared_) {
      lock::indexLock(pf_.fd(), true, path());
      try {
        revalidate();
      } catch (...) {
        releaseIndex(true);
        throw;
      }
    }
    changed_ = false;
  }
  ++writeDepth_;
}

void BagImpl::endWrite() {
  if (--writeDepth_ != 0) return;
  if (!shared_) return;  // exclusive: pages stay cached until flush()
  try {
    if (changed_) {
      pf_.flushNodes();
      pf_.bumpCounter();
      pf_.writeHeaderWords();
    }
  } catch (...) {
    releaseIndex(true);
    throw;
  }
  changed_ = false;
  releaseIndex(false);
}

void BagImpl::close() {
  std::exception_ptr first = std::exchange(pending_, nullptr);
  try {
    flush();
  } catch (...) {
    if (!first) first = std::current_exception();
  }
  // Nothing is written after this, so a failed close of a file just flushed is a failed
  // write: the last pages may not have reached the disk.
  if (const int e = pf_.close(); e != 0 && !first)
    first = std::make_exception_ptr(writeError(path(), e, "close"));
  // A new bag that could not be finished never takes its name; its temporary goes.
  if (!building_.empty()) {
    if (const int e = files().unlink(std::exchange(building_, {})); e != 0 && e != ENOENT && !first)
      first = std::make_exception_ptr(writeError(path(), e, "unlink"));
  }
  if (first) std::rethrow_exception(first);
}

void BagImpl::flush() {
  if (!shared_ && !readonly_) {  // shared changes are written when the write lock ends
    pf_.flushNodes();
    uint8_t b[4];
    fmt::put32(b, pf_.freeHead());
    pf_.write(fmt::kHdrFreeHead, b, 4);
  }
  if (!building_.empty()) {
    if (const int e = files().rename(building_, path())) throw writeError(path(), e, "rename");
    building_.clear();
  }
}

}  // namespace xb::cdx
