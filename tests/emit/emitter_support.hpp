#pragma once
// Running an emitter over a record outside the read protocol, chunk by chunk.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emit/emit_text.hpp"
#include "plugin/import_handle.hpp"
#include "structure/structure_record.hpp"

namespace qxtest {

struct Emitted {
    std::string text;                 // the chunks joined
    std::vector<std::string> chunks;  // every chunk, in order (an empty last one included)
};

// Calls emit until the text is complete, each call with a fresh buffer of outSize bytes, and
// checks that no chunk reaches past its buffer.
inline Emitted emitChunks(qx::EmitterFunction emit, const qx::StructureRecord& record, const std::string& name,
                          int outSize) {
    qx::EmitCursor cursor;
    bool done = false;
    std::string nameText = name;
    std::vector<char> nameBuf(nameText.begin(), nameText.end());
    nameBuf.push_back('\0');
    const qx::NameBuffer nb{nameBuf.data(), static_cast<int>(nameBuf.size())};
    Emitted e;
    std::vector<char> buffer(static_cast<std::size_t>(outSize) + 16, '\x7f');
    for (int call = 0; call < 1000000 && !done; ++call) {
        buffer[0] = '\0';
        qx::OutputBuffer out{buffer.data(), outSize, 0};
        done = emit(record, cursor, out, nb) == qx::EmitStatus::kDone;
        EXPECT_LT(out.length, outSize);
        for (std::size_t i = static_cast<std::size_t>(outSize); i < buffer.size(); ++i) {
            if (buffer[i] != '\x7f') {
                ADD_FAILURE() << "write past outSize " << outSize;
                break;
            }
        }
        e.chunks.emplace_back(buffer.data(), static_cast<std::size_t>(out.length));
        e.text += e.chunks.back();
    }
    EXPECT_TRUE(done);
    return e;
}

inline Emitted emitWhole(qx::EmitterFunction emit, const qx::StructureRecord& record, const std::string& name) {
    return emitChunks(emit, record, name, 1 << 22);
}

// Water as the emitter examples have it: O, H, H with labels O, H, H3, bonds O-H and O-H.
inline qx::StructureRecord water(bool withBonds = true) {
    qx::StructureRecord r;
    qx::addAtom(r, 8, 0, 0, 0.117, "O");
    qx::addAtom(r, 1, 0, 0.757, -0.467, "H");
    qx::addAtom(r, 1, 0, -0.757, -0.467, "H");
    if (withBonds) {
        r.bonds.push_back({0, 1, 1});
        r.bonds.push_back({0, 2, 1});
    }
    return r;
}

// A molecule of n atoms (a chain with a few element kinds, labels of varying length, every
// bond order code) with two cell definitions: enough text for many chunks.
inline qx::StructureRecord bigMolecule(int n, bool labels = true) {
    qx::StructureRecord r;
    const int elements[] = {6, 7, 8, 1, 17, 35, 0, 9};
    for (int i = 0; i < n; ++i) {
        const double x = -40.0 + 0.731 * i;
        const double y = (i % 7) * 1.1111111 - 3.3;
        const double z = ((i * 37) % 11) * -0.5;
        std::string label = labels ? std::string(static_cast<std::size_t>(i % 16), 'A' + static_cast<char>(i % 26)) : "";
        r.atomicNumbers.push_back(elements[i % 8]);
        r.coordinates.push_back({x, y, z});
        if (labels) r.atomLabels.emplace_back(label);
    }
    const int orders[] = {1, 2, 3, 4, 5};
    for (int i = 0; i + 1 < n; ++i) r.bonds.push_back({i, i + 1, orders[i % 5]});
    qx::appendCellDefinition(r, "MW=123.4");
    qx::appendCellDefinition(r, "\"LONG NAME\"=\"" + std::string(200, 'v') + "\"");
    qx::appendCellDefinition(r, "EMPTY=");
    return r;
}

}  // namespace qxtest
