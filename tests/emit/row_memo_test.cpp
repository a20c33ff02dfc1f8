// The rows an emitter keeps for stamped atoms (emit/row_memo.hpp): a structure whose rows are
// copied gives the chunks, one by one, that formatting it with a fresh cursor gives.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emit/mol2_emitter.hpp"
#include "emit/native_emitter.hpp"
#include "emit/sdf_emitter.hpp"
#include "emitter_support.hpp"

namespace {

// Every chunk of one structure through cursor (kept from the structures before, as the read
// protocol keeps it), each call with a fresh buffer of outSize bytes; after stopAfter chunks the
// text is abandoned, as by a host that closes the file or reads on to the next structure.
std::vector<std::string> chunksWith(qx::EmitterFunction emit, qx::EmitCursor& cursor, const qx::StructureRecord& r,
                                    int outSize, int stopAfter = -1) {
    cursor.reset();
    std::vector<char> nameBuf = {'M', '\0'};
    const qx::NameBuffer name{nameBuf.data(), static_cast<int>(nameBuf.size())};
    std::vector<char> buffer(static_cast<std::size_t>(outSize));
    std::vector<std::string> chunks;
    for (int call = 0; call < 100000; ++call) {
        if (static_cast<int>(chunks.size()) == stopAfter) return chunks;
        buffer[0] = '\0';
        qx::OutputBuffer out{buffer.data(), outSize, 0};
        const bool done = emit(r, cursor, out, name) == qx::EmitStatus::kDone;
        chunks.emplace_back(buffer.data(), static_cast<std::size_t>(out.length));
        if (done) return chunks;
    }
    ADD_FAILURE() << "the text never ended";
    return chunks;
}

TEST(RowMemo, CopiedRowsGiveTheChunksOfFormattedOnes) {
    qx::setSdfClock([] { return qx::SdfTimestamp{6, 14, 2024, 15, 30}; });
    // 1001 atoms: SDF writes V3000 lines, which carry the atoms' properties.
    qx::StructureRecord a = qxtest::bigMolecule(1001);
    a.atomsStamp = qx::newAtomsStamp();
    qx::StructureRecord b = a;  // other coordinates, its own stamp
    b.coordinates[500][1] = -0.0;
    b.atomsStamp = qx::newAtomsStamp();
    qx::StructureRecord charged = a;  // the same stamp: properties are not part of it
    charged.setFormalCharge(7, -1);
    qx::StructureRecord unstamped = a;
    unstamped.atomsStamp = 0;
    qx::StructureRecord small = qxtest::water();  // V2000, and rows that fit one chunk
    small.atomsStamp = qx::newAtomsStamp();

    struct Step {
        const qx::StructureRecord* record;
        int stopAfter;  // -1: the whole text
    };
    // Kept on the second of a row, copied from the third; an abandoned text and records in
    // between that differ (coordinates, properties, no stamp) never leave rows that do not fit.
    const std::vector<Step> steps = {{&a, -1}, {&a, -1}, {&a, -1}, {&b, -1}, {&a, -1}, {&a, 2}, {&a, -1},
                                     {&a, -1}, {&a, 3}, {&a, -1}, {&charged, -1}, {&charged, -1}, {&charged, -1},
                                     {&a, -1}, {&unstamped, -1}, {&a, -1}, {&a, -1}, {&small, -1}, {&small, -1},
                                     {&small, -1}, {&a, -1}};
    const qx::EmitterFunction emitters[] = {&qx::emitNative, &qx::emitMol2, &qx::emitSdf};
    for (const qx::EmitterFunction emit : emitters) {
        for (const int size : {768, 769, 800, 1031, 4096, 1 << 20}) {
            qx::EmitCursor kept;
            for (std::size_t k = 0; k < steps.size(); ++k) {
                const Step& step = steps[k];
                const auto got = chunksWith(emit, kept, *step.record, size, step.stopAfter);
                qx::EmitCursor fresh;
                auto want = chunksWith(emit, fresh, *step.record, size);
                if (step.stopAfter >= 0 && want.size() > static_cast<std::size_t>(step.stopAfter)) {
                    want.resize(static_cast<std::size_t>(step.stopAfter));
                }
                ASSERT_EQ(got, want) << "emitter " << (emit == emitters[0] ? 0 : emit == emitters[1] ? 1 : 2)
                                     << " size " << size << " step " << k;
            }
        }
    }
    // One cursor through every emitter: rows of one form are never copied for another.
    for (const int size : {768, 1 << 20}) {
        qx::EmitCursor kept;
        for (int k = 0; k < 12; ++k) {
            const qx::EmitterFunction emit = emitters[(k / 2) % 3];
            qx::EmitCursor fresh;
            ASSERT_EQ(chunksWith(emit, kept, a, size), chunksWith(emit, fresh, a, size)) << "size " << size << " call " << k;
        }
    }
    qx::setSdfClock(nullptr);
}

}  // namespace
