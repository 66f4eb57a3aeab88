#include "pel2tro2/referencia.h"

#include "xbase/expr/expr.h"
#include "xbase/table/workarea.h"

namespace pel2tro2 {

Referencia::Referencia(std::string_view table, std::string_view bag, std::string_view tag,
                       const std::vector<std::string>& fields) {
  const int anterior = xb::workAreas().currentNumber();
  const int n = xb::useArea(table, {}, /*shared=*/true, /*newArea=*/true);
  auto& a = xb::area(n);
  a.ordListAdd(bag);
  if (!tag.empty()) a.setOrder(tag);
  std::vector<int> pos;
  for (const auto& f : fields) pos.push_back(a.fieldPos(f));
  const xb::Expr clave = xb::Expr::compileFor(a.ordKey(), n);
  a.goTo(0);  // the phantom record gives the empty values
  for (int p : pos) empty_.push_back(p ? a.get(p) : xb::Value());
  for (a.goTop(); !a.eof(); a.skip()) {
    std::vector<xb::Value> rec;
    for (int p : pos) rec.push_back(p ? a.get(p) : xb::Value());
    records_.push_back(std::move(rec));
    xb::Value k;
    {
      const int sel = xb::workAreas().currentNumber();
      xb::select(n);
      clave.eval(k);
      xb::select(sel);
    }
    // Equal keys keep the first record in key order, as a seek finds it.
    if (k.isNumber()) {
      porNumero_.emplace(k.num, records_.size() - 1);
    } else {
      largoClave_ = std::max(largoClave_, k.str.size());
      porTexto_.emplace(k.str, records_.size() - 1);
    }
  }
  for (const auto& [k, i] : porTexto_)
    if (k.size() == largoClave_) exacto_.emplace(k, i);
  a.close();
  xb::select(anterior);
}

const std::vector<xb::Value>& Referencia::find(const xb::Value& key) const {
  if (key.isNumber()) {
    auto it = porNumero_.find(key.num);
    return it == porNumero_.end() ? empty_ : records_[it->second];
  }
  if (!key.isText() || key.str.size() > largoClave_) return empty_;
  if (key.str.size() == largoClave_) {
    auto it = exacto_.find(key.str);
    return it == exacto_.end() ? empty_ : records_[it->second];
  }
  // The prefix rule of a seek: the first key in order that begins with the text.
  auto it = porTexto_.lower_bound(key.str);
  if (it == porTexto_.end() || it->first.compare(0, key.str.size(), key.str) != 0) return empty_;
  return records_[it->second];
}

}  // namespace pel2tro2
