// The checker's note of each variable it declares, for a view of a stopped program: its type
// turned into the Program's own form (variables.h), which outlives the checker's types.
#include "parser_internal.h"

namespace runner::checker {

namespace {

int export_type(Program& p, const Type* t) {
    ValueType v;
    v.size = t->size;
    switch (t->kind) {
        case Kind::integer: v.kind = ValueKind::integer; break;
        case Kind::real: v.kind = ValueKind::real; break;
        case Kind::character: v.kind = ValueKind::character; break;
        case Kind::boolean: v.kind = ValueKind::boolean; break;
        case Kind::enumeration:
            v.kind = ValueKind::enumeration;
            v.names = t->base ? t->base->names : t->names;
            if (v.names.empty()) v.names = t->names;
            break;
        case Kind::string:
            v.kind = ValueKind::string;
            v.max_length = t->max_length;
            break;
        case Kind::array:
            v.kind = ValueKind::array;
            v.lo = t->lo;
            v.hi = t->hi;
            v.element = export_type(p, t->element);
            if (t->index) v.index_type = export_type(p, t->index);
            break;
        case Kind::record:
            v.kind = ValueKind::record;
            for (const Field& f : t->fields) v.fields.push_back({f.name, export_type(p, f.type), f.offset});
            break;
        case Kind::text: v.kind = ValueKind::text; break;
        case Kind::error: v.kind = ValueKind::other; break;
    }
    p.value_types.push_back(std::move(v));
    return int(p.value_types.size()) - 1;
}

}  // namespace

void keep_variable(Program& p, const Token& where, const Symbol& sym, int procedure) {
    if (sym.type == nullptr || sym.type->kind == Kind::error) return;
    VariableInfo v;
    v.procedure = sym.level == 0 ? -1 : procedure;
    v.offset = sym.offset;
    v.type = export_type(p, sym.type);
    v.by_ref = sym.by_ref;
    // The parameters are declared first, at the offsets the call stores them to.
    if (v.procedure >= 0 && size_t(v.procedure) < p.procedures.size()) {
        for (const ParamSlot& slot : p.procedures[size_t(v.procedure)].params)
            if (slot.offset == v.offset) v.parameter = true;
    }
    v.line = where.line;
    v.column = where.column;
    v.end_column = where.end_column();
    p.variables.push_back(v);
}

}  // namespace runner::checker
