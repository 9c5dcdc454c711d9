// What pty_bench's measurements come to: one list of figures, grouped in
// sections, some held against a target. The table and the JSON are both
// written from that list, so neither can show a figure the other lacks.
#pragma once

#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "json_object.h"
#include "pty_measure.h"

namespace quorl::bench {

struct Target {
    std::string limit;  // as printed: "<= 20"
    bool holds = false;
};

struct Figure {
    std::string key;    // its name in the JSON
    std::string label;  // its words in the table
    double number = kUnknown;
    std::optional<std::string> text;  // in place of a number: exact bytes, yes or no
    const char* format = "%.3f";
    std::optional<Target> target;

    [[nodiscard]] bool measured() const;
    [[nodiscard]] std::string formatted() const;  // "n/a" when not measured
    // Holds this figure against a limit; no verdict when it was not measured.
    Figure& against(std::string limit, bool holds);
};

struct Section {
    std::string key;    // its name in the JSON
    std::string title;  // its heading in the table
    std::vector<Figure> figures;
};

std::vector<Section> figuresOf(const MeasureOptions& options, const Measurements& measurements);

// The table, with the targets and their verdicts at the end.
void printTable(const MeasureOptions& options, const std::vector<Section>& sections);
JsonObject jsonOf(const MeasureOptions& options, const std::vector<Section>& sections);

// Each byte visible: printable ASCII as it is, "\e" for ESC, \r \n \b \a,
// and \xNN for every other byte.
std::string visibleBytes(std::string_view bytes);

}  // namespace quorl::bench
