#include "xbase/expr/expr.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <unordered_map>
#include <vector>

#include "xbase/core/arith.h"
#include "xbase/core/date.h"
#include "xbase/core/error.h"
#include "xbase/core/numeric.h"
#include "xbase/core/runtime.h"
#include "xbase/core/switches.h"
#include "xbase/core/text.h"
#include "xbase/expr/functions.h"
#include "xbase/expr/memvar.h"

namespace xb {

namespace {
AreaAccess* gAreaAccess = nullptr;
}

void setAreaAccess(AreaAccess* access) {
  gAreaAccess = access;
  bumpBindingEpoch();
}
AreaAccess* areaAccess() { return gAreaAccess; }

// ---------------------------------------------------------------------------
// Tree

struct Expr::Node {
  virtual ~Node() = default;
  int height = 1;  // the longest way down to a leaf, this node included
  virtual void eval(Value& out) const = 0;
  // Assignable nodes (memory variables) return their name; others "".
  virtual const std::string* assignName() const { return nullptr; }
  virtual const Value* constant() const { return nullptr; }
};

namespace {

using Node = Expr::Node;
using NodeP = std::unique_ptr<Node>;

Error syntaxErr() { return syntaxError("&"); }

// A node keeps its operands' values between evaluations, so that a key costs no allocation
// per record; a large text or an array is let go once used, so that a tree does not hold
// it until the tree is freed.
constexpr size_t kKeptScratch = 256;
[[gnu::noinline]] void releaseHeld(Value& v) {
  if (v.str.capacity() > kKeptScratch) std::string().swap(v.str);
  v.arr.reset();
}
inline void release(Value& v) {
  if (v.str.capacity() > kKeptScratch || v.arr) [[unlikely]]
    releaseHeld(v);
}

// ---- leaves ----

struct ConstNode : Node {
  Value v;
  explicit ConstNode(Value x) : v(std::move(x)) {}
  void eval(Value& out) const override { out = v; }
  const Value* constant() const override { return &v; }
};

// Memory variable lookup with the binding cached per Memvars generation.
struct VarCache {
  mutable const Memvars* mv = nullptr;
  mutable uint64_t gen = 0;
  mutable Value* var = nullptr;

  Value* lookup(const std::string& name) const {
    Memvars& m = memvars();
    uint64_t g = m.generation();
    if (&m != mv || g != gen) {
      var = m.find(name);
      mv = &m;
      gen = g;
    }
    return var;
  }
};

// Field binding cached per area generation.
struct FieldCache {
  mutable AreaAccess* aa = nullptr;
  mutable int area = -1;
  mutable uint64_t gen = 0;
  mutable uint64_t epoch = 0;
  mutable int field = -1;

  // Field index of NAME in AREA, -1 when none.
  int lookup(AreaAccess* a, int ar, const std::string& name) const {
    uint64_t g = a->areaGeneration(ar);
    uint64_t ep = bindingEpoch();
    if (a != aa || ar != area || g != gen || ep != epoch) {
      field = a->fieldIndex(ar, name);
      aa = a;
      area = ar;
      gen = g;
      epoch = ep;
    }
    return field;
  }
};

// A bare name: field of the current area (or of the bound area), else memory variable.
struct NameNode : Node {
  std::string name;
  int boundArea;  // -1: the current area at evaluation time
  FieldCache fc;
  VarCache vc;
  NameNode(std::string n, int area) : name(std::move(n)), boundArea(area) {}

  void eval(Value& out) const override {
    if (AreaAccess* aa = gAreaAccess) {
      int area = boundArea >= 0 ? boundArea : aa->currentArea();
      if (area > 0) {
        int f = fc.lookup(aa, area, name);
        if (f >= 0) {
          aa->fieldValue(area, f, out);
          return;
        }
      }
    }
    if (Value* v = vc.lookup(name)) {
      out = *v;
      return;
    }
    throw noVariable(name);
  }
  const std::string* assignName() const override { return &name; }
};

// M->name / MEMVAR->name
struct MemvarNode : Node {
  std::string name;
  VarCache vc;
  explicit MemvarNode(std::string n) : name(std::move(n)) {}
  void eval(Value& out) const override {
    if (Value* v = vc.lookup(name)) {
      out = *v;
      return;
    }
    throw noVariable(name);
  }
  const std::string* assignName() const override { return &name; }
};

// Resolves an alias to its area, cached while that area keeps its table.
struct AliasRef {
  std::string alias;  // upper-cased; empty with `number` set
  int number = 0;     // 1->field
  mutable AreaAccess* aa = nullptr;
  mutable int area = 0;
  mutable uint64_t gen = 0;
  mutable uint64_t epoch = 0;

  int resolve() const {
    AreaAccess* a = gAreaAccess;
    if (!a) throw noAlias(alias);
    if (number > 0) return number;
    uint64_t ep = bindingEpoch();
    if (a == aa && area > 0 && ep == epoch && a->areaGeneration(area) == gen) return area;
    int ar = a->areaOf(alias);
    if (ar <= 0) throw noAlias(alias);
    aa = a;
    area = ar;
    gen = a->areaGeneration(ar);
    epoch = ep;
    return ar;
  }
};

// FIELD->name (current area) and alias->name.
struct FieldNode : Node {
  bool current;        // FIELD->
  int boundArea = -1;  // FIELD-> of an expression bound to an area
  AliasRef ref;
  std::string name;
  FieldCache fc;
  void eval(Value& out) const override {
    AreaAccess* aa = gAreaAccess;
    int area = 0;
    if (current) {
      area = boundArea >= 0 ? boundArea : (aa ? aa->currentArea() : 0);
    } else {
      area = ref.resolve();
    }
    int f = (aa && area > 0) ? fc.lookup(aa, area, name) : -1;
    if (f < 0) throw noVariable(name);
    aa->fieldValue(area, f, out);
  }
};

// alias->(expression): evaluated with that area selected.
struct AliasExprNode : Node {
  AliasRef ref;
  NodeP expr;
  struct Ctx {
    const Node* node;
    Value* out;
    std::exception_ptr err;
  };
  static void run(void* p) {
    Ctx* c = static_cast<Ctx*>(p);
    try {
      c->node->eval(*c->out);
    } catch (...) {
      c->err = std::current_exception();
    }
  }
  void eval(Value& out) const override {
    int area = ref.resolve();
    Ctx c{expr.get(), &out, nullptr};
    gAreaAccess->withArea(area, &AliasExprNode::run, &c);
    if (c.err) std::rethrow_exception(c.err);
  }
};

// ---- operators ----

enum class Arith { Add, Sub, Mul, Div, Mod, Pow };

struct ArithNode : Node {
  Arith op;
  NodeP l, r;
  mutable Value rv;
  void eval(Value& out) const override {
    l->eval(out);
    r->eval(rv);
    switch (op) {
      case Arith::Add:
        if (out.type == VType::Text && rv.type == VType::Text) {
          checkTextLength(static_cast<long long>(out.str.size() + rv.str.size()), "+");
          out.str.append(rv.str);
        } else {
          opAdd(out, rv, out);
        }
        break;
      case Arith::Sub: opSub(out, rv, out); break;
      case Arith::Mul: opMul(out, rv, out); break;
      case Arith::Div: opDiv(out, rv, out); break;
      case Arith::Mod: opMod(out, rv, out); break;
      case Arith::Pow: opPow(out, rv, out); break;
    }
    release(rv);
  }
};

struct NegNode : Node {
  NodeP e;
  void eval(Value& out) const override {
    e->eval(out);
    opNeg(out, out);
  }
};

struct NotNode : Node {
  NodeP e;
  void eval(Value& out) const override {
    e->eval(out);
    if (out.type != VType::Logical) throw argError(1077, ".NOT.");
    out.log = !out.log;
  }
};

struct CmpNode : Node {
  CmpOp op;
  NodeP l, r;
  mutable Value lv, rv;
  void eval(Value& out) const override {
    l->eval(lv);
    r->eval(rv);
    bool b = opCompare(op, lv, rv);
    release(lv);
    release(rv);
    out.type = VType::Logical;
    out.log = b;
  }
};

struct ContainsNode : Node {
  NodeP l, r;
  mutable Value lv, rv;
  void eval(Value& out) const override {
    l->eval(lv);
    r->eval(rv);
    bool b = opContains(lv, rv);
    release(lv);
    release(rv);
    out.type = VType::Logical;
    out.log = b;
  }
};

// .AND. / .OR. decide by the left operand alone, as the engine does: .F. .AND. x is .F. and
// .T. .OR. x is .T. without evaluating x; otherwise the value is x, whatever its type
// (.T. .AND. 1 is 1). A left operand that is not logical is a failed condition (1066).
struct LogicNode : Node {
  bool isAnd;
  NodeP l, r;
  void eval(Value& out) const override {
    l->eval(out);
    if (out.type != VType::Logical) throw argError(1066, "conditional");
    if (isAnd ? !out.log : out.log) return;
    r->eval(out);
  }
};

struct IifNode : Node {
  NodeP c, a, b;
  void eval(Value& out) const override {
    c->eval(out);
    if (out.type != VType::Logical) throw argError(1066, "conditional");
    (out.log ? a : b)->eval(out);
  }
};

// (a, b, c): evaluates each, the value is the last.
struct ListNode : Node {
  std::vector<NodeP> items;
  void eval(Value& out) const override {
    for (const NodeP& n : items) n->eval(out);
  }
};

struct ArrayNode : Node {
  std::vector<NodeP> items;
  void eval(Value& out) const override {
    Array a(items.size());
    for (size_t i = 0; i < items.size(); ++i) items[i]->eval(a[i]);
    out = Value::array(std::move(a));
  }
};

struct IndexNode : Node {
  NodeP base, index;
  mutable Value iv;
  void eval(Value& out) const override {
    base->eval(out);
    index->eval(iv);
    if (out.type != VType::Array || iv.type != VType::Number)
      throw argError(1068, "array access");
    double d = iv.num;
    if (!(d >= 1.0) || d >= static_cast<double>(out.arr->size()) + 1.0)
      throw boundError(1132, "array access");
    long long i = static_cast<long long>(d);
    if (i < 1 || static_cast<size_t>(i) > out.arr->size())
      throw boundError(1132, "array access");
    std::shared_ptr<Array> keep = out.arr;
    Value v = (*keep)[static_cast<size_t>(i - 1)];
    out = std::move(v);
  }
};

struct AssignNode : Node {
  std::string name;
  int op;  // 0 :=, else the Arith of +=, -=, ...
  Arith arith = Arith::Add;
  NodeP e;
  void eval(Value& out) const override {
    e->eval(out);
    Memvars& m = memvars();
    if (op != 0) {
      Value* cur = m.find(name);
      if (!cur) throw noVariable(name);
      Value r;
      switch (arith) {
        case Arith::Add: opAdd(*cur, out, r); break;
        case Arith::Sub: opSub(*cur, out, r); break;
        case Arith::Mul: opMul(*cur, out, r); break;
        case Arith::Div: opDiv(*cur, out, r); break;
        default: opMod(*cur, out, r); break;
      }
      out = std::move(r);
    }
    m.assign(name, out);
  }
};

// ---- calls ----

struct NativeCallNode : Node {
  NativeFn fn;
  std::vector<NodeP> args;
  mutable std::vector<Value> av;
  void eval(Value& out) const override {
    for (size_t i = 0; i < args.size(); ++i) {
      if (args[i]) args[i]->eval(av[i]);
      else av[i] = Value::nil();
    }
    fn(std::span<Value>(av.data(), av.size()), out);
    for (Value& v : av) release(v);
  }
};

struct CallNode : Node {
  std::string name;
  std::vector<NodeP> args;
  mutable std::vector<Value> av;
  mutable const FunctionTable* table = nullptr;
  mutable uint64_t gen = 0;
  mutable const Builtin* fn = nullptr;
  void eval(Value& out) const override {
    FunctionTable& t = functions();
    if (&t != table || t.generation() != gen) {
      fn = t.find(name);
      table = &t;
      gen = t.generation();
    }
    if (!fn) throw undefinedFunction(name);
    for (size_t i = 0; i < args.size(); ++i) {
      if (args[i]) args[i]->eval(av[i]);
      else av[i] = Value::nil();
    }
    // The callee gets this node's argument values as its own copies (they are
    // re-evaluated before every call), so it may change them freely.
    out = (*fn)(std::span<Value>(av.data(), av.size()));
    for (Value& v : av) release(v);
  }
};

// ---------------------------------------------------------------------------
// Lexer

enum class Tok {
  End, Number, String, Ident, True, False, Nil, LParen, RParen, LBrace, RBrace, LBracket,
  RBracket, Comma, Arrow, Plus, Minus, Star, Slash, Percent, Power, Eq, ExactEq, Ne, Lt, Le,
  Gt, Ge, Dollar, And, Or, Not, Assign, PlusAssign, MinusAssign, StarAssign, SlashAssign,
  Amp
};

struct Token {
  Tok kind = Tok::End;
  std::string text;  // identifier (upper-cased), string contents, number text
};

class Lexer {
 public:
  explicit Lexer(std::string_view s) : s_(s) {}

  std::vector<Token> run() {
    std::vector<Token> out;
    for (;;) {
      Token t = next(out.empty() ? Tok::End : out.back().kind);
      out.push_back(t);
      if (t.kind == Tok::End) break;
    }
    return out;
  }

 private:
  std::string_view s_;
  size_t i_ = 0;

  static bool identStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  }
  static bool identChar(char c) { return identStart(c) || (c >= '0' && c <= '9'); }

  // The dotted word (.T. .AND. ...) starting at POS: its token kind in T and its length.
  size_t dottedAt(size_t pos, Token& t) const {
    size_t j = pos + 1;
    while (j < s_.size() && identStart(s_[j])) ++j;
    if (j >= s_.size() || s_[j] != '.' || j == pos + 1) return 0;
    std::string w = upper(s_.substr(pos + 1, j - pos - 1));
    Tok k;
    if (w == "T" || w == "Y") k = Tok::True;
    else if (w == "F" || w == "N") k = Tok::False;
    else if (w == "AND") k = Tok::And;
    else if (w == "OR") k = Tok::Or;
    else if (w == "NOT") k = Tok::Not;
    else return 0;
    t.kind = k;
    return j + 1 - pos;
  }

  bool dotted(Token& t) {
    size_t n = dottedAt(i_, t);
    i_ += n;
    return n > 0;
  }

  Token next(Tok prev) {
    Token t;
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n'))
      ++i_;
    if (i_ >= s_.size()) return t;
    char c = s_[i_];
    auto two = [&](char a, char b) { return c == a && i_ + 1 < s_.size() && s_[i_ + 1] == b; };
    auto op = [&](Tok k, size_t n) {
      t.kind = k;
      i_ += n;
      return t;
    };
    if (c == '.' && dotted(t)) return t;
    if ((c >= '0' && c <= '9') || (c == '.' && i_ + 1 < s_.size() && s_[i_ + 1] >= '0' && s_[i_ + 1] <= '9')) {
      size_t j = i_;
      while (j < s_.size() && s_[j] >= '0' && s_[j] <= '9') ++j;
      // "1.AND." is the number 1 followed by .AND.; "1.5" has decimals.
      Token ignored;
      if (j < s_.size() && s_[j] == '.' && dottedAt(j, ignored) == 0) {
        ++j;
        while (j < s_.size() && s_[j] >= '0' && s_[j] <= '9') ++j;
      }
      t.kind = Tok::Number;
      t.text = std::string(s_.substr(i_, j - i_));
      i_ = j;
      return t;
    }
    if (identStart(c)) {
      size_t j = i_;
      while (j < s_.size() && identChar(s_[j])) ++j;
      t.text = upper(s_.substr(i_, j - i_));
      i_ = j;
      t.kind = t.text == "NIL" ? Tok::Nil : Tok::Ident;
      return t;
    }
    bool indexable = prev == Tok::Ident || prev == Tok::RParen || prev == Tok::RBracket ||
                     prev == Tok::RBrace || prev == Tok::String;
    if (c == '"' || c == '\'' || (c == '[' && !indexable)) {
      char close = c == '[' ? ']' : c;
      size_t j = s_.find(close, i_ + 1);
      if (j == std::string_view::npos) throw syntaxErr();
      t.kind = Tok::String;
      t.text = std::string(s_.substr(i_ + 1, j - i_ - 1));
      i_ = j + 1;
      return t;
    }
    if (two('-', '>')) return op(Tok::Arrow, 2);
    if (two(':', '=')) return op(Tok::Assign, 2);
    if (two('+', '=')) return op(Tok::PlusAssign, 2);
    if (two('-', '=')) return op(Tok::MinusAssign, 2);
    if (two('*', '=')) return op(Tok::StarAssign, 2);
    if (two('/', '=')) return op(Tok::SlashAssign, 2);
    if (two('*', '*')) return op(Tok::Power, 2);
    if (two('=', '=')) return op(Tok::ExactEq, 2);
    if (two('!', '=')) return op(Tok::Ne, 2);
    if (two('<', '>')) return op(Tok::Ne, 2);
    if (two('<', '=')) return op(Tok::Le, 2);
    if (two('>', '=')) return op(Tok::Ge, 2);
    switch (c) {
      case '(': return op(Tok::LParen, 1);
      case ')': return op(Tok::RParen, 1);
      case '{': return op(Tok::LBrace, 1);
      case '}': return op(Tok::RBrace, 1);
      case '[': return op(Tok::LBracket, 1);
      case ']': return op(Tok::RBracket, 1);
      case ',': return op(Tok::Comma, 1);
      case '+': return op(Tok::Plus, 1);
      case '-': return op(Tok::Minus, 1);
      case '*': return op(Tok::Star, 1);
      case '/': return op(Tok::Slash, 1);
      case '%': return op(Tok::Percent, 1);
      case '^': return op(Tok::Power, 1);
      case '=': return op(Tok::Eq, 1);
      case '#': return op(Tok::Ne, 1);
      case '<': return op(Tok::Lt, 1);
      case '>': return op(Tok::Gt, 1);
      case '$': return op(Tok::Dollar, 1);
      case '!': return op(Tok::Not, 1);
      case '&': return op(Tok::Amp, 1);
      default: break;
    }
    throw syntaxErr();
  }
};

// ---------------------------------------------------------------------------
// Parser

Value numberLiteral(const std::string& text) {
  double v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::fixed);
  size_t p = text.find('.');
  int dec = p == std::string::npos ? 0 : static_cast<int>(text.size() - p - 1);
  if (dec == 0) return integerResult(v);
  Value r = numberResult(v, dec);
  return r;
}

class Parser {
 public:
  Parser(std::vector<Token> toks, int area, bool stored)
      : t_(std::move(toks)), area_(area), stored_(stored) {}

  NodeP parseAll() {
    if (peek() == Tok::End) throw syntaxErr();
    NodeP n = parseAssign();
    if (peek() != Tok::End) throw syntaxErr();
    return n;
  }

 private:
  std::vector<Token> t_;
  size_t p_ = 0;
  int area_;
  bool stored_;  // a text read from a file: see Expr::compileStored
  int nesting_ = 0;

  // The parser descends once per parenthesis, call, operand of a unary operator; the tree
  // it builds is as tall as its nesting plus its operator chains. Both are bounded, far
  // above any text of the suite (a few levels, a few dozen terms), so that neither
  // compiling nor evaluating nor freeing a hostile text can run out of stack: a deeper
  // text is a syntax error.
  static constexpr int kMaxNesting = 200;
  static constexpr int kMaxHeight = 1000;

  class Nested {
   public:
    explicit Nested(Parser& p) : p_(p) {
      if (p_.nesting_ >= kMaxNesting) throw syntaxErr();
      ++p_.nesting_;
    }
    ~Nested() { --p_.nesting_; }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;

   private:
    Parser& p_;
  };

  // Records KID under N (N's height grows over it); a tree taller than the bound is refused.
  static void over(Node& n, const Node* kid) {
    if (!kid) return;
    n.height = std::max(n.height, kid->height + 1);
    if (n.height > kMaxHeight) throw syntaxErr();
  }
  static void over(Node& n, const std::vector<NodeP>& kids) {
    for (const NodeP& k : kids) over(n, k.get());
  }

  // In a stored text every name is a field of the bound area's table, known now.
  // A memo field is refused: its text, read whole from the memo file, may be any length.
  void requireField(const std::string& name) const {
    AreaAccess* aa = gAreaAccess;
    const int f = aa && area_ > 0 ? aa->fieldIndex(area_, name) : -1;
    if (f < 0) throw noVariable(name);
    if (aa->fieldIsMemo(area_, f)) throw dataTypeError(name);
  }

  Tok peek(size_t k = 0) const { return t_[std::min(p_ + k, t_.size() - 1)].kind; }
  const Token& take() { return t_[p_ < t_.size() - 1 ? p_++ : p_]; }
  bool accept(Tok k) {
    if (peek() != k) return false;
    ++p_;
    return true;
  }
  void expect(Tok k) {
    if (!accept(k)) throw syntaxErr();
  }

  NodeP parseAssign() {
    Nested nested(*this);
    NodeP lhs = parseOr();
    Tok k = peek();
    if (k == Tok::Assign || k == Tok::PlusAssign || k == Tok::MinusAssign || k == Tok::StarAssign ||
        k == Tok::SlashAssign) {
      const std::string* name = lhs->assignName();
      if (!name) throw syntaxErr();
      if (stored_) throw syntaxError(*name + " :=");
      ++p_;
      auto n = std::make_unique<AssignNode>();
      n->name = *name;
      n->op = k == Tok::Assign ? 0 : 1;
      n->arith = k == Tok::PlusAssign    ? Arith::Add
                 : k == Tok::MinusAssign ? Arith::Sub
                 : k == Tok::StarAssign  ? Arith::Mul
                                         : Arith::Div;
      n->e = parseAssign();
      over(*n, n->e.get());
      return n;
    }
    return lhs;
  }

  static NodeP logic(bool isAnd, NodeP l, NodeP r) {
    auto n = std::make_unique<LogicNode>();
    n->isAnd = isAnd;
    n->l = std::move(l);
    n->r = std::move(r);
    over(*n, n->l.get());
    over(*n, n->r.get());
    return n;
  }

  NodeP parseOr() {
    NodeP l = parseAnd();
    while (accept(Tok::Or)) l = logic(false, std::move(l), parseAnd());
    return l;
  }

  NodeP parseAnd() {
    NodeP l = parseNot();
    while (accept(Tok::And)) l = logic(true, std::move(l), parseNot());
    return l;
  }

  // The inside of "( a, b, c )" after the opening parenthesis, with the closing one:
  // the value of the last expression.
  NodeP parseParenList() {
    NodeP e = parseAssign();
    if (peek() == Tok::Comma) {
      auto list = std::make_unique<ListNode>();
      list->items.push_back(std::move(e));
      while (accept(Tok::Comma)) list->items.push_back(parseAssign());
      over(*list, list->items);
      e = std::move(list);
    }
    expect(Tok::RParen);
    return e;
  }

  NodeP parseNot() {
    if (accept(Tok::Not)) {
      Nested nested(*this);
      auto n = std::make_unique<NotNode>();
      n->e = parseNot();
      over(*n, n->e.get());
      return n;
    }
    return parseCompare();
  }

  NodeP parseCompare() {
    NodeP l = parseAdd();
    for (;;) {
      Tok k = peek();
      if (k == Tok::Dollar) {
        ++p_;
        auto n = std::make_unique<ContainsNode>();
        n->l = std::move(l);
        n->r = parseAdd();
        over(*n, n->l.get());
        over(*n, n->r.get());
        l = std::move(n);
        continue;
      }
      CmpOp op;
      switch (k) {
        case Tok::Eq: op = CmpOp::Eq; break;
        case Tok::ExactEq: op = CmpOp::ExactEq; break;
        case Tok::Ne: op = CmpOp::Ne; break;
        case Tok::Lt: op = CmpOp::Lt; break;
        case Tok::Le: op = CmpOp::Le; break;
        case Tok::Gt: op = CmpOp::Gt; break;
        case Tok::Ge: op = CmpOp::Ge; break;
        default: return l;
      }
      ++p_;
      auto n = std::make_unique<CmpNode>();
      n->op = op;
      n->l = std::move(l);
      n->r = parseAdd();
      over(*n, n->l.get());
      over(*n, n->r.get());
      l = std::move(n);
    }
  }

  NodeP arith(Arith op, NodeP l, NodeP r) {
    auto n = std::make_unique<ArithNode>();
    n->op = op;
    n->l = std::move(l);
    n->r = std::move(r);
    over(*n, n->l.get());
    over(*n, n->r.get());
    return n;
  }

  NodeP parseAdd() {
    NodeP l = parseMul();
    for (;;) {
      if (accept(Tok::Plus)) l = arith(Arith::Add, std::move(l), parseMul());
      else if (accept(Tok::Minus)) l = arith(Arith::Sub, std::move(l), parseMul());
      else return l;
    }
  }

  NodeP parseMul() {
    NodeP l = parsePow();
    for (;;) {
      if (accept(Tok::Star)) l = arith(Arith::Mul, std::move(l), parsePow());
      else if (accept(Tok::Slash)) l = arith(Arith::Div, std::move(l), parsePow());
      else if (accept(Tok::Percent)) l = arith(Arith::Mod, std::move(l), parsePow());
      else return l;
    }
  }

  NodeP parsePow() {
    NodeP l = parseUnary();
    while (accept(Tok::Power)) l = arith(Arith::Pow, std::move(l), parseUnary());
    return l;
  }

  NodeP parseUnary() {
    if (accept(Tok::Minus)) {
      Nested nested(*this);
      NodeP e = parseUnary();
      if (const Value* c = e->constant(); c && c->isNumber()) {
        Value v;
        opNeg(*c, v);
        return std::make_unique<ConstNode>(v);
      }
      auto n = std::make_unique<NegNode>();
      n->e = std::move(e);
      over(*n, n->e.get());
      return n;
    }
    if (accept(Tok::Plus)) {
      Nested nested(*this);
      return parseUnary();
    }
    if (peek() == Tok::Not) {
      // `!` binds below comparisons; here it starts a nested logical term.
      return parseNot();
    }
    return parsePostfix();
  }

  NodeP parsePostfix() {
    NodeP n = parsePrimary();
    while (peek() == Tok::LBracket) {
      if (stored_) throw syntaxError("[");  // arrays have no place in a key
      ++p_;
      for (;;) {
        auto ix = std::make_unique<IndexNode>();
        ix->base = std::move(n);
        ix->index = parseAssign();
        over(*ix, ix->base.get());
        over(*ix, ix->index.get());
        n = std::move(ix);
        if (!accept(Tok::Comma)) break;
      }
      expect(Tok::RBracket);
    }
    return n;
  }

  std::vector<NodeP> parseArgs(Tok close) {
    std::vector<NodeP> args;
    if (accept(close)) return args;
    for (;;) {
      if (peek() == Tok::Comma || peek() == close)
        args.push_back(nullptr);  // an argument left out
      else
        args.push_back(parseAssign());
      if (accept(close)) break;
      expect(Tok::Comma);
    }
    return args;
  }

  NodeP call(const std::string& name) {
    std::vector<NodeP> args = parseArgs(Tok::RParen);
    if ((name == "IIF" || name == "IF") && args.size() == 3 && args[0]) {
      auto n = std::make_unique<IifNode>();
      n->c = std::move(args[0]);
      n->a = args[1] ? std::move(args[1]) : std::make_unique<ConstNode>(Value::nil());
      n->b = args[2] ? std::move(args[2]) : std::make_unique<ConstNode>(Value::nil());
      over(*n, n->c.get());
      over(*n, n->a.get());
      over(*n, n->b.get());
      return n;
    }
    NativeFn native = functions().findNative(name);
    // A stored text calls the runtime's own built-ins of the list, never a routine of the
    // application, not even one registered under a built-in's name.
    if (stored_ && (!native || !isStoredFunction(name))) throw undefinedFunction(name);
    if (NativeFn fn = native) {
      auto n = std::make_unique<NativeCallNode>();
      n->fn = fn;
      n->av.resize(args.size());
      n->args = std::move(args);
      over(*n, n->args);
      return n;
    }
    auto n = std::make_unique<CallNode>();
    n->name = name;
    n->av.resize(args.size());
    n->args = std::move(args);
    over(*n, n->args);
    return n;
  }

  NodeP aliased(AliasRef ref, bool isMemvar, bool isField) {
    // after "alias->"
    if (stored_ && !isField)
      throw syntaxError((ref.number > 0 ? std::to_string(ref.number) : ref.alias) + "->");
    if (accept(Tok::LParen)) {
      if (isMemvar || isField) throw syntaxErr();
      auto n = std::make_unique<AliasExprNode>();
      n->ref = std::move(ref);
      // Inside alias->( ) bare names belong to that alias's area, which is current then.
      int saved = area_;
      area_ = -1;
      n->expr = parseParenList();
      area_ = saved;
      over(*n, n->expr.get());
      return n;
    }
    if (peek() != Tok::Ident) throw syntaxErr();
    std::string name = take().text;
    if (isMemvar) return std::make_unique<MemvarNode>(name);
    if (stored_) requireField(name);
    auto n = std::make_unique<FieldNode>();
    n->current = isField;
    n->boundArea = isField ? area_ : -1;
    n->ref = std::move(ref);
    n->name = name;
    return n;
  }

  NodeP parsePrimary() {
    const Token& t = take();
    switch (t.kind) {
      case Tok::Number: {
        if (peek() == Tok::Arrow) {
          ++p_;
          AliasRef ref;
          // Held within an int: a number beyond the work areas is refused when used, with
          // the engine's argument error, as any area number beyond them is.
          ref.number = static_cast<int>(std::min(numberLiteral(t.text).num, 2147483647.0));
          return aliased(std::move(ref), false, false);
        }
        return std::make_unique<ConstNode>(numberLiteral(t.text));
      }
      case Tok::String: return std::make_unique<ConstNode>(Value::text(t.text));
      case Tok::True: return std::make_unique<ConstNode>(Value::logical(true));
      case Tok::False: return std::make_unique<ConstNode>(Value::logical(false));
      case Tok::Nil: return std::make_unique<ConstNode>(Value::nil());
      case Tok::LParen: return parseParenList();
      case Tok::LBrace: {
        if (stored_) throw syntaxError("{");  // nor arrays nor code blocks in a key
        auto n = std::make_unique<ArrayNode>();
        std::vector<NodeP> items = parseArgs(Tok::RBrace);
        for (NodeP& i : items)
          n->items.push_back(i ? std::move(i) : std::make_unique<ConstNode>(Value::nil()));
        over(*n, n->items);
        return n;
      }
      case Tok::Ident: {
        std::string name = t.text;
        if (accept(Tok::LParen)) return call(name);
        if (accept(Tok::Arrow)) {
          bool isMemvar = name == "M" || name == "MEMVAR";
          bool isField = name == "FIELD" || name == "_FIELD";
          AliasRef ref;
          ref.alias = name;
          return aliased(std::move(ref), isMemvar, isField);
        }
        if (stored_) {
          requireField(name);
          return std::make_unique<NameNode>(name, area_);
        }
        // The engine's _SET_ names are constants (its programs get them from the
        // preprocessor), so SET(_SET_EXACT) reads the same in a string.
        if (name.starts_with("_SET_"))
          if (std::optional<int> n = switchNumber(name))
            return std::make_unique<ConstNode>(Value::integer(*n));
        return std::make_unique<NameNode>(name, area_);
      }
      default: throw syntaxErr();
    }
  }
};

// The root keeps what a re-entrant evaluation needs to build its own tree.
struct RootNode : Node {
  NodeP child;
  int area;
  bool stored;
  mutable int busy = 0;
  void eval(Value& out) const override { child->eval(out); }
};

std::shared_ptr<const Node> build(std::string_view text, int area, bool stored = false) {
  Lexer lx(text);
  Parser ps(lx.run(), area, stored);
  auto root = std::make_shared<RootNode>();
  root->child = ps.parseAll();
  root->area = area;
  root->stored = stored;
  return root;
}

// What the suite's bags and the engine's usual keys use: text cut, padded and cased, numbers
// and dates as text, and the record's own deleted mark and number. Each only reads its
// arguments (DTOC the date format), so a key computed from them changes nothing.
const std::vector<std::string_view> kStoredFunctions = {
    "STR",  "STRZERO", "VAL",  "SUBSTR", "LEFT", "RIGHT", "UPPER",   "LOWER", "TRIM",
    "ALLTRIM", "PADR", "PADL", "SPACE", "DTOS", "DTOC",  "DELETED", "RECNO",
};

}  // namespace

Expr Expr::compile(std::string_view text) {
  Expr e;
  e.node_ = build(text, -1);
  e.text_ = std::make_shared<const std::string>(text);
  return e;
}

Expr Expr::compileFor(std::string_view text, int area) {
  Expr e;
  e.node_ = build(text, area);
  e.text_ = std::make_shared<const std::string>(text);
  return e;
}

Expr Expr::compileStored(std::string_view text, int area) {
  Expr e;
  e.node_ = build(text, area, true);
  e.text_ = std::make_shared<const std::string>(text);
  return e;
}

const std::vector<std::string_view>& storedFunctions() { return kStoredFunctions; }

bool isStoredFunction(std::string_view name) {
  const std::string n = upper(name);
  return std::find(kStoredFunctions.begin(), kStoredFunctions.end(), n) != kStoredFunctions.end();
}

namespace {

void evalRoot(const RootNode& root, const std::string& text, Value& out) {
  if (root.busy) {
    // Evaluated again from inside itself (a function it calls evaluates it): the tree
    // keeps scratch values per node, so this evaluation gets a tree of its own.
    std::shared_ptr<const Node> fresh = build(text, root.area, root.stored);
    fresh->eval(out);
    return;
  }
  ++root.busy;
  try {
    root.child->eval(out);
  } catch (...) {
    --root.busy;
    throw;
  }
  --root.busy;
}

}  // namespace

void Expr::eval(Value& out) const {
  if (!node_) throw syntaxErr();
  const RootNode& root = static_cast<const RootNode&>(*node_);
  if (root.stored) {
    // A text read from a file builds no text beyond its own cap, part or whole.
    TextLimit cap(kStoredText);
    evalRoot(root, *text_, out);
  } else {
    evalRoot(root, *text_, out);
  }
}

Value Expr::eval() const {
  Value v;
  eval(v);
  return v;
}

bool Expr::evalLogical() const {
  Value v;
  eval(v);
  if (v.type != VType::Logical) throw argError(1066, "conditional");
  return v.log;
}

const std::string& Expr::text() const {
  static const std::string empty;
  return text_ ? *text_ : empty;
}

Expr compileBlockText(std::string_view text) {
  std::string_view t = text;
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  if (t.size() < 2 || t.front() != '{' || t[1] != '|') return Expr::compile(text);
  size_t bar = t.find('|', 2);
  if (bar == std::string_view::npos || t.back() != '}') throw syntaxErr();
  for (size_t i = 2; i < bar; ++i)
    if (t[i] != ' ' && t[i] != '\t') throw syntaxErr();  // parameters: not for texts
  return Expr::compile(t.substr(bar + 1, t.size() - bar - 2));
}

std::vector<std::string> calledFunctions(std::string_view text) {
  Expr::compile(text);  // the same errors as the compiler
  const std::vector<Token> toks = Lexer(text).run();
  std::vector<std::string> names;
  for (std::size_t i = 0; i + 1 < toks.size(); ++i) {
    if (toks[i].kind != Tok::Ident || toks[i + 1].kind != Tok::LParen) continue;
    if (toks[i].text == "IIF" || toks[i].text == "IF") continue;
    names.push_back(toks[i].text);
  }
  return names;
}

Value evalText(std::string_view text) {
  // Macro texts repeat (VALID texts, columns): keep their compiled trees.
  static thread_local std::unordered_map<std::string, Expr> cache;
  std::string key(text);
  auto it = cache.find(key);
  if (it == cache.end()) {
    if (cache.size() > 512) cache.clear();
    it = cache.emplace(key, Expr::compile(text)).first;
  }
  return it->second.eval();
}

}  // namespace xb
