#pragma once

#include "config/InputConfig.h"
#include "gui/shell/ApplicationGUI.h"

#include <QStringList>

#include <string>
#include <variant>
#include <vector>

namespace dorvane {

// Lists the project's sample points as the window does when a project opens
// or Load Samples cuts its list: the header counts them and the first one is
// shown. The probes that stage a window fill the list widget directly, which
// no user step does.
inline void listSamplesAsTheWindowDoes(ApplicationGUI& window, const InputConfig& config) {
    QStringList names;
    if (const SettingValue* value = config.analysis.getPtr("Sample_list")) {
        if (const auto* samples = std::get_if<std::vector<std::string>>(value)) {
            for (const std::string& sample : *samples) names << QString::fromStdString(sample);
        }
    }
    window.setSampleList(names);
}

}  // namespace dorvane
