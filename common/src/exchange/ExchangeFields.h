#pragma once
// Reading the fields of an answer document into a record, as tables of (element, member, kind):
// shared by the answers of every message family.
#include "qx/common/ExchangeReport.h"
#include "qx/common/ExchangeXml.h"

#include <initializer_list>

namespace qx::common::exchange_fields {

enum class Kind { Required, Optional, Amount };
constexpr Kind R = Kind::Required, O = Kind::Optional, M = Kind::Amount;

template <class Rec>
struct Field {
    const char *name;
    QString Rec::*member;
    Kind kind;
};

inline QString readField(TZbTaxXml::Node node, const char *name, Kind kind) {
    switch (kind) {
    case Kind::Required:
        return TReceiveReport::Required(node, name);
    case Kind::Optional:
        return TReceiveReport::Optional(node, name);
    case Kind::Amount:
        return TReceiveReport::Amount(node, name);
    }
    return {};
}

template <class Rec>
void readFields(TZbTaxXml::Node node, Rec &rec, std::initializer_list<Field<Rec>> fields) {
    for (const Field<Rec> &f : fields) rec.*(f.member) = readField(node, f.name, f.kind);
}

}  // namespace qx::common::exchange_fields
