#include "geometry/zmatrix.hpp"

#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "text/numbers.hpp"
#include "geometry/portable_math.hpp"
#include "text/strings.hpp"

namespace qx {

namespace {

constexpr int kInitialRows = 50;
constexpr int kInitialVariables = 30;
constexpr double kDegree = 0.017453292519943295;

// Capacity rule of the host's tables: 50 -> 110 -> 230 ..., always one free entry.
std::size_t grownCapacity(std::size_t capacity) { return 2 * capacity + 10; }

using VariableMap = std::unordered_map<std::string_view, std::string_view>;

double valueOf(std::string_view text, const VariableMap& variables) {
    if (variables.empty()) return parseDouble(text);
    if (const auto it = variables.find(text); it != variables.end()) return parseDouble(it->second);
    // A signed variable name (-D1 for the mirror dihedral of D1) gives the signed value.
    if (text.size() > 1 && (text[0] == '-' || text[0] == '+')) {
        if (const auto it = variables.find(text.substr(1)); it != variables.end()) {
            const double v = parseDouble(it->second);
            return text[0] == '-' ? -v : v;
        }
    }
    return parseDouble(text);
}

// Field j (1-3) of a row: its number, or what its text names.
double valueOf(const ZMatrix& zm, const ZMatrixRow& row, std::size_t j, const VariableMap& variables) {
    if (row.texts != 0) {
        const ZRowTexts& t = zm.texts[row.texts - 1];
        if (t.isText[j - 1]) return valueOf(t.value[j - 1].view(), variables);
    }
    return row.value[j - 1];
}

// A value text that may name a variable whose name begins with a letter: a letter first, or a
// sign and a letter.
bool mayNameVariable(std::string_view text) noexcept {
    const std::size_t b = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    return b < text.size() && isAlpha(text[b]);
}

Vec3 minus(const Vec3& a, const Vec3& b) noexcept { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

Vec3 multiply(const Matrix3& r, const Vec3& v) noexcept {
    return {r[0][0] * v[0] + r[0][1] * v[1] + r[0][2] * v[2], r[1][0] * v[0] + r[1][1] * v[1] + r[1][2] * v[2],
            r[2][0] * v[0] + r[2][1] * v[1] + r[2][2] * v[2]};
}

struct Element {
    int number = 0;
    bool dummy = false;
};

Element elementOfLabel(std::string_view text) {
    Element e;
    // The character after the first, NUL past the end.
    const char second = text.size() > 1 ? text[1] : '\0';
    if (!text.empty() && isDigit(text[0])) {
        e.number = parseInt(text);
    } else if (!text.empty()) {
        e.number = elementNumber(text.substr(0, isDigit(second) ? 1 : 2));
    }
    if (e.number != 0) return e;
    if (text.empty()) return e;
    if (text[0] == 'X') {
        e.dummy = second != '!';
    } else if (text == "+") {
        e.number = 55;
    } else if (text == "++") {
        e.number = 56;
    } else if (text == "-") {
        e.number = 17;
    } else if (text == "--") {
        e.number = 16;
    }
    return e;
}

// Room for n more entries; past the capacity at least doubled, so that a record filled a few
// rows at a time (the xyz frame reader's blocks) is not copied at every block.
template <class T>
void reserveMore(std::vector<T>& v, std::size_t n) {
    const std::size_t want = v.size() + n;
    if (want <= v.capacity()) return;
    v.reserve(v.capacity() == 0 || want > 2 * v.capacity() ? want : 2 * v.capacity());
}

// The atom of a Cartesian row whose label is a text field already (asField): none for a dummy.
void addFieldAtom(StructureRecord& record, std::string_view label, const Vec3& xyz) {
    const Element element = elementOfLabel(label);
    if (element.dummy) return;
    addAtom(record, element.number, xyz[0], xyz[1], xyz[2], label);
}

}  // namespace

ZMatrix::ZMatrix() {
    rows.resize(kInitialRows);
    variables.resize(kInitialVariables);
}

ZMatrixRow& ZMatrix::nextRow() {
    const auto n = static_cast<std::size_t>(rowCount);
    // Rows sit in blocks that never move, so growing one entry at a time costs nothing extra
    // and holds no more than a block beyond what the structure needs.
    if (rows.size() <= n + 1) rows.resize(n + 2);
    return rows[n];
}

void ZMatrix::setLabel(ZMatrixRow& row, std::string_view label) {
    const std::string_view text = asField(label);
    // Offsets are 32-bit: past 4 GB of labels (over a hundred million rows) a label is empty.
    if (labels.size() + 1 + text.size() > UINT32_MAX) {
        row.label = UINT32_MAX;
        return;
    }
    row.label = static_cast<std::uint32_t>(labels.size());
    // One append of the length byte and the characters.
    std::array<char, ZField::kCapacity + 1> entry;
    entry[0] = static_cast<char>(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) entry[i + 1] = text[i];
    labels.append(entry.data(), text.size() + 1);
}

std::string_view ZMatrix::label(const ZMatrixRow& row) const noexcept {
    if (row.label >= labels.size()) return {};
    const std::string_view rest = std::string_view(labels).substr(row.label + 1);
    return rest.substr(0, static_cast<unsigned char>(labels[row.label]));
}

ZRowTexts& ZMatrix::textsOf(ZMatrixRow& row) {
    if (row.texts == 0) {
        texts.emplace_back();
        row.texts = static_cast<std::uint32_t>(texts.size());
    }
    return texts[row.texts - 1];
}

void addCartesianRow(ZMatrix& zm, std::string_view label, const Vec3& xyz) {
    ZMatrixRow& row = zm.nextRow();
    zm.setLabel(row, label);
    row.value = xyz;
    if (row.texts != 0) zm.texts[row.texts - 1].isText = {false, false, false};
    zm.commitRow();
}

int addZMatrixRow(ZMatrix& zm, std::string_view label, std::string_view bondLength, std::string_view angle,
                  std::string_view dihedral, OptionalField bondAtom, OptionalField angleAtom,
                  OptionalField dihedralAtom) {
    ZMatrixRow& row = zm.nextRow();
    zm.setLabel(row, label);
    const std::array<std::string_view, 3> value{asField(bondLength), asField(angle), asField(dihedral)};
    bool anyText = false;
    for (std::size_t j = 0; j < 3; ++j) {
        row.value[j] = parseDouble(value[j]);
        anyText = anyText || (zm.numbersMayBeNames ? !value[j].empty() : mayNameVariable(value[j]));
    }
    if (anyText || bondAtom || angleAtom || dihedralAtom || row.texts != 0) {
        ZRowTexts& t = zm.textsOf(row);
        for (std::size_t j = 0; j < 3; ++j) {
            t.isText[j] = zm.numbersMayBeNames ? !value[j].empty() : mayNameVariable(value[j]);
            if (t.isText[j]) t.value[j].assign(value[j]);
        }
        if (bondAtom) t.reference[0].assign(*bondAtom);
        if (angleAtom) t.reference[1].assign(*angleAtom);
        if (dihedralAtom) t.reference[2].assign(*dihedralAtom);
    }
    if (zm.internalCoordinates == 0 && bondAtom) zm.internalCoordinates = 1;
    zm.commitRow();
    if (zm.internalCoordinates != 1) return 0;

    const int k = zm.rowCount;
    const auto given = [](const OptionalField& f) { return f && !f->empty(); };
    bool valid = true;
    if (k == 1) {
        valid = !given(bondAtom);
    } else if (k == 2) {
        valid = given(bondAtom) && !bondLength.empty() && !given(angleAtom);
    } else if (k == 3) {
        valid = given(angleAtom) && !angle.empty() && !given(dihedralAtom);
    }
    return valid ? 0 : -k;
}

void addCartesianAtom(StructureRecord& record, std::string_view label, const Vec3& xyz) {
    addFieldAtom(record, asField(label), xyz);
}

int addVariable(ZMatrix& zm, std::string_view name, std::string_view value) {
    if (name.empty()) return 0;
    if (name.size() > ZField::kCapacity) return 1;
    if (value.size() > ZField::kCapacity) return 2;
    const auto n = static_cast<std::size_t>(zm.variableCount);
    if (zm.variables.size() <= n + 1) zm.variables.resize(grownCapacity(zm.variables.size()));
    zm.variables[n].name.assign(name);
    zm.variables[n].value.assign(value);
    ++zm.variableCount;
    return 0;
}

int normalizeVector(Vec3& v) noexcept {
    const double m = std::fmax(std::fabs(v[0]), std::fmax(std::fabs(v[1]), std::fabs(v[2])));
    if (m == 0.0) return 0;
    if (m > 1000.0) {
        for (double& c : v) c /= m;
    }
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(length >= 1e-12)) {
        v = {0.0, 0.0, 0.0};
        return 0;
    }
    for (double& c : v) c /= length;
    return 1;
}

Vec3 crossProduct(const Vec3& a, const Vec3& b) noexcept {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Matrix3 rotationMatrix(double angle, const Vec3& k) noexcept {
    const double cs = portable::cos(angle);
    const double sn = portable::sin(angle);
    const double t = 1.0 - cs;
    const double x = k[0];
    const double y = k[1];
    const double z = k[2];
    return {{{cs + x * x * t, x * y * t - z * sn, x * z * t + y * sn},
             {x * y * t + z * sn, cs + y * y * t, y * z * t - x * sn},
             {x * z * t - y * sn, y * z * t + x * sn, cs + z * z * t}}};
}

int buildCartesian(const ZMatrix& zm, StructureRecord& record) {
    const auto rowCount = static_cast<std::size_t>(zm.rowCount < 0 ? 0 : zm.rowCount);
    // The first variable of a name wins, as a search from the top of the list finds it.
    VariableMap variables;
    for (int v = 0; v < zm.variableCount; ++v) {
        const ZVariable& var = zm.variables[static_cast<std::size_t>(v)];
        if (var.name.empty()) break;
        variables.emplace(var.name.view(), var.value.view());
    }
    reserveMore(record.atomicNumbers, rowCount);
    reserveMore(record.coordinates, rowCount);
    reserveMore(record.atomLabels, rowCount);

    if (zm.internalCoordinates == 0) {
        // Cartesian rows: no row refers to another.
        for (std::size_t i = 0; i < rowCount; ++i) {
            const ZMatrixRow& row = zm.rows[i];
            if (row.texts == 0) {
                addFieldAtom(record, zm.label(row), row.value);
            } else {
                addFieldAtom(record, zm.label(row),
                             {valueOf(zm, row, 1, variables), valueOf(zm, row, 2, variables), valueOf(zm, row, 3, variables)});
            }
        }
        return 0;
    }

    std::vector<Vec3> positions(rowCount, Vec3{0.0, 0.0, 0.0});
    std::unordered_map<std::string_view, std::size_t> firstRowOfLabel;  // labels of the rows before i

    // A reference names an earlier row by its number (from 1) or its label; otherwise row 0.
    // Numbers beyond the rows built so far give row 0 as well: such a position is not defined.
    const auto resolve = [&](const ZMatrixRow& row, std::size_t k, std::size_t i) -> const Vec3& {
        const std::string_view text = row.texts != 0 ? zm.texts[row.texts - 1].reference[k].view() : std::string_view{};
        const int number = parseInt(text);
        if (number >= 1) {
            const auto r = static_cast<std::size_t>(number - 1);
            return positions[r < i ? r : 0];
        }
        const auto it = firstRowOfLabel.find(text);
        return positions[it != firstRowOfLabel.end() ? it->second : 0];
    };

    for (std::size_t i = 0; i < rowCount; ++i) {
        const ZMatrixRow& row = zm.rows[i];
        const std::string_view label = zm.label(row);
        const Element element = elementOfLabel(label);
        Vec3 p{0.0, 0.0, 0.0};
        if (i == 1) {
            p = {valueOf(zm, row, 1, variables), 0.0, 0.0};
        } else if (i >= 2) {
            const Vec3& a = resolve(row, 0, i);
            const Vec3& b = resolve(row, 1, i);
            static constexpr Vec3 kThirdAtomReference{0.5, -0.5, 0.0};
            const Vec3& d = i == 2 ? kThirdAtomReference : resolve(row, 2, i);
            const double r = valueOf(zm, row, 1, variables);
            const double theta = valueOf(zm, row, 2, variables);
            const double phi = i == 2 ? 180.0 : valueOf(zm, row, 3, variables);

            Vec3 u = minus(a, b);
            normalizeVector(u);
            Vec3 w = minus(d, b);
            normalizeVector(w);
            Vec3 n = crossProduct(w, u);
            normalizeVector(n);
            const Vec3 v = {-r * u[0], -r * u[1], -r * u[2]};
            const Vec3 v1 = multiply(rotationMatrix(theta * kDegree, n), v);
            const Vec3 v2 = multiply(rotationMatrix(phi * kDegree, u), v1);
            p = {a[0] + v2[0], a[1] + v2[1], a[2] + v2[2]};
            if (std::fabs(p[2]) < 1e-6) p[2] = 0.0;
        }
        positions[i] = p;
        firstRowOfLabel.emplace(label, i);
        if (!element.dummy) addAtom(record, element.number, p[0], p[1], p[2], label);
    }
    return 0;
}

}  // namespace qx
