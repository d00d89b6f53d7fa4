/*
 * Builds a fit objective from the IBA Methods table and scores rows of parameter values against
 * measured spectra. The constructor makes one MethodCtx per method: its weight, chi-square form,
 * file suffix and type, default times, regions of interest, and the IBAMethod that simulates it.
 * setSample must run before scoring; it reads each method's spectrum, reports unscored regions and
 * missing times, and sets the simulator times. calcChi2 completes partial rows from baseParams and
 * has simulateRows hand every row to all methods at once. It then scores each simulated spectrum
 * with scoreMethod and sums the weighted scores, leaving +infinity and a reason in lastFailure
 * where any method fails.
 */
#include "core/IBAChi2.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>
#include <limits>
#include <variant>

#include "config/CLocaleNumber.h"
#include "config/InputConfig.h"
#include "core/FitParameters.h"
#include "core/IBAChi2Error.h"
#include "core/IBAMethodError.h"
#include "core/Logger.h"
#include "core/ParserDefinitionLookup.h"
#include "core/RunNotices.h"
#include "core/SampleName.h"
#include "core/SpectrumReadError.h"
#include "core/SpectrumReader.h"

namespace dorvane {

namespace {

// A row's result starts at this value and is replaced only when every method scored that row.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Either slash counts as a separator, so "data\\" stays as it is while "data" becomes "data/". An
// empty folder stays empty, which leaves the spectrum path relative.
std::string withTrailingSlash(const std::string& folder) {
    if (folder.empty() || folder.back() == '/' || folder.back() == '\\') return folder;
    return folder + "/";
}

// A key the method does not hold gives nothing; otherwise the held value is read through numberIn.
std::optional<double> numberSetting(const SettingIBAMethod& settings, const char* key) {
    auto it = settings.map.find(key);
    return it == settings.map.end() ? std::nullopt : numberIn(it->second);
}

// Only a text value counts: a number or a list under the key gives nothing, so the caller keeps
// its default.
std::optional<std::string> textSetting(const SettingIBAMethod& settings, const char* key) {
    auto it = settings.map.find(key);
    if (it == settings.map.end()) return std::nullopt;
    if (const auto* text = std::get_if<std::string>(&it->second)) return *text;
    return std::nullopt;
}

// A channel bound as a whole number. Bounds that are not finite or lie
// beyond the integer range have no channel; converting them would be
// undefined, so such a ROI is left out like an unusable one.
std::optional<std::int64_t> channelBound(double bound) {
    constexpr double limit = 9223372036854775808.0;  // 2^63
    // 2^63 itself does not fit in int64 and is excluded, while -2^63 does fit and is kept. The
    // cast truncates toward zero, so 12.7 gives channel 12 and -0.5 gives 0.
    if (!std::isfinite(bound) || bound >= limit || bound < -limit) return std::nullopt;
    return static_cast<std::int64_t>(bound);
}

// Each row is read as [start, end, weight]. Rows with fewer than two numbers, or with a bound that
// has no channel, are skipped, and a missing weight is 1.0. rois and roiWeights grow together, so
// index k pairs them; the row {100, 200} becomes channels [100, 200) with weight 1.0. A missing
// ROIs key, or a value that is not rows of numbers, leaves no ROI, and scoreMethod then fails
// every row of the method.
void readRois(const SettingIBAMethod& settings, IBAChi2::MethodCtx& context) {
    auto it = settings.map.find("ROIs");
    if (it == settings.map.end()) return;
    const auto* rows = std::get_if<std::vector<std::vector<double>>>(&it->second);
    if (rows == nullptr) return;
    for (const auto& row : *rows) {
        if (row.size() < 2) continue;
        const std::optional<std::int64_t> start = channelBound(row[0]);
        const std::optional<std::int64_t> end = channelBound(row[1]);
        if (!start || !end) continue;
        context.rois.emplace_back(*start, *end);
        context.roiWeights.push_back(row.size() >= 3 ? row[2] : 1.0);
    }
}

// What the run is told when regions of interest reach past the channels a
// spectrum measured: they are scored on the channels it measured (a region
// wholly past them not at all), which a spectrum cut short must not pass for
// silently. ROIs that no score uses (of weight 0, say) say nothing. One line
// per region.
std::vector<std::string> roisPastMeasured(const IBAChi2::MethodCtx& context, std::size_t channels) {
    std::vector<std::string> lines;
    const std::string measured = std::to_string(channels) + " channels";
    for (std::size_t k = 0; k < context.rois.size(); ++k) {
        const auto [start, end] = context.rois[k];
        // An ROI without a weight entry counts as weighed, as scoreMethod gives it 1.0.
        const bool weighed = k >= context.roiWeights.size() || context.roiWeights[k] > 0.0;
        // Skipped are negative or empty ROIs, those of weight 0 or less, and those ending within
        // the spectrum. Past this check start is at least 0 and below end, so the unsigned
        // comparison gives the numeric result.
        if (start < 0 || start >= end || !weighed || static_cast<std::uint64_t>(end) <= channels) continue;
        // With 1024 channels, ROI [1000, 1100) reads "its channels 1000 to 1023 are scored" and
        // ROI [1100, 1200) reads "none of its channels is scored". channels is at least 1 because
        // setSample throws on an empty spectrum, so channels - 1 does not wrap.
        const std::string scored =
            static_cast<std::uint64_t>(start) < channels
                ? "its channels " + std::to_string(start) + " to " + std::to_string(channels - 1) + " are scored"
                : "none of its channels is scored";
        lines.push_back("[IBAChi2::setSample] ROI " + std::to_string(start) + " to " + std::to_string(end) +
                        " of method " + context.name + " extends past the measured channels (0 to " +
                        std::to_string(channels - 1) + ") of spectrum file: " + context.spectrumPath + "; " + scored +
                        ", here and in every spectrum of method " + context.name + " with " + measured + ".");
    }
    return lines;
}

// What the run is told when a spectrum gives no `kind` time ("real",
// "live"): the time the method's spectra are then simulated with, which a
// time lost from the file must not stand for silently.
std::string timeNotGiven(const IBAChi2::MethodCtx& context, const char* kind, const std::optional<double>& fallback,
                         double initial) {
    // The fallback is chosen in the same order as setSample uses: Default_<kind>_time when set,
    // otherwise the reference's time. With no default and a reference real time of 3600, the line
    // names "the real time of its reference, 3600 s".
    const std::string used = fallback ? "its Default_" + std::string(kind) + "_time of " + cLocaleNumberText(*fallback) + " s"
                                      : "the " + std::string(kind) + " time of its reference, " +
                                            cLocaleNumberText(initial) + " s";
    return "[IBAChi2::setSample] Spectrum file: " + context.spectrumPath + " gives no " + kind + " time; method " +
           context.name + " simulates with " + used + ", here and in every spectrum of method " + context.name +
           " that gives none.";
}

}  // namespace

// Spectrum_dir only counts when it is text; otherwise spectra are looked up without a folder
// prefix.
IBAChi2::IBAChi2(const InputConfig& config, std::size_t simulatorThreads, bool simulatorFlag) {
    if (const SettingValue* folder = config.analysis.getPtr("Spectrum_dir")) {
        if (const auto* text = std::get_if<std::string>(folder)) spectrumDir = withTrailingSlash(*text);
    }

    const SettingValue* methodsValue = config.iba.getPtr("Methods");
    const auto* table = methodsValue == nullptr ? nullptr : std::get_if<std::shared_ptr<SettingTable>>(methodsValue);
    // A missing Methods key and a value that is not a table both give this error; a null table
    // gives the next one.
    if (table == nullptr) throw IBAChi2Error("IBA Methods table not found");
    if (*table == nullptr) throw IBAChi2Error("IBA Methods table null");

    // Methods follow the table map's iteration order. methods and methodNames are pushed together,
    // so equal indices name the same method.
    for (const auto& [methodName, entry] : (*table)->map) {
        const std::optional<SettingIBAMethod> settings = toSettingIBAMethod(entry);
        // Entries that are not method tables are skipped without an error.
        if (!settings) continue;

        MethodCtx context;
        context.name = methodName;
        if (auto weight = numberSetting(*settings, "Chi2Weight")) context.chi2Weight = *weight;
        // Without Chi2Weight or Chi2_form, the MethodCtx defaults apply: weight 1.0 and the
        // "Neyman" form.
        if (auto form = textSetting(*settings, "Chi2_form")) context.form = Chi2Form(*form);
        if (auto suffix = textSetting(*settings, "File_Suffix")) context.fileSuffix = *suffix;
        if (auto type = textSetting(*settings, "File_type")) context.fileType = *type;
        context.defaultRealTime = numberSetting(*settings, "Default_real_time");
        context.defaultLiveTime = numberSetting(*settings, "Default_live_time");
        readRois(*settings, context);

        // The IBAMethod looks the same method up again by name and throws for an unknown simulator
        // or a missing Reference_file, which aborts construction.
        context.method = std::make_unique<IBAMethod>(config, simulatorThreads, simulatorFlag, methodName);
        // These times are captured before any sample. setRealTime and setLiveTime overwrite
        // setupDefaults, so afterwards the reference's times could not be recovered from there.
        context.initialRealTime = context.method->setupDefaults.realTime;
        context.initialLiveTime = context.method->setupDefaults.liveTime;
        methodNames.push_back(methodName);
        methods.push_back(std::move(context));
    }
    // Runs last because setupParameterValues reads the methods built above.
    initBaseParams(config);
}

// Later sources override earlier ones: the layer-model parameters, then every method's setup
// values, then the analysis Parameters list. For example, an entry "RBS_fwhm" = 20 replaces the
// fwhm that method RBS took from its reference.
void IBAChi2::initBaseParams(const InputConfig& config) {
    baseParams.clear();
    for (const auto& [name, value] : get_all_parameters(config)) baseParams[name] = value;
    for (const auto& [name, value] : setupParameterValues()) baseParams[name] = value;
    if (const SettingValue* parameters = config.analysis.getPtr("Parameters")) {
        if (const auto* entries = std::get_if<std::vector<ParameterEntry>>(parameters)) {
            for (const ParameterEntry& entry : *entries) baseParams[entry.name] = entry.value;
        }
    }
    sortedParamNames.clear();
    for (const auto& entry : baseParams) sortedParamNames.push_back(entry.first);
    // Sorting gives a column order that does not depend on the hash map; calcChi2 completes rows
    // to this order.
    std::sort(sortedParamNames.begin(), sortedParamNames.end());
}

void IBAChi2::setSample(const std::string& sample) {
    // This runs first, so a rejected name reads no file.
    checkSampleName(sample);
    for (MethodCtx& context : methods) {
        // With spectrumDir "spectra/", sample "S01" and suffix "RBS.dat" this gives
        // "spectra/S01_RBS.dat". It is set before the checks below so their messages name it.
        context.spectrumPath = spectrumDir + sample + "_" + context.fileSuffix;
        // A throw here or below leaves earlier methods on the new sample and later ones on the
        // previous sample's data.
        if (context.fileType.empty()) throw SpectrumReadError("Spectrum parser id is empty.");
        const toml::table definition = ParserDefinitions::loadCheckedTableById(context.fileType);
        SpectrumData data = SpectrumReader::readWithDefinition(context.spectrumPath, definition);
        if (data.counts.empty()) {
            throw SpectrumReadError("No counts parsed from spectrum file: " + context.spectrumPath);
        }
        const std::size_t channels = data.counts.size();
        if (notices != nullptr) {
            // The channel count text is passed as the notice's key along with the lines; the list
            // is empty when no ROI reaches past the spectrum.
            notices->tell(context.name, std::to_string(channels) + " channels", roisPastMeasured(context, channels));
            if (!data.realTime) {
                notices->tell(context.name, "no real time",
                              {timeNotGiven(context, "real", context.defaultRealTime, context.initialRealTime)});
            }
            if (!data.liveTime) {
                notices->tell(context.name, "no live time",
                              {timeNotGiven(context, "live", context.defaultLiveTime, context.initialLiveTime)});
            }
        }
        // A time the file lacks takes the method's default. When that is unset too, it stays empty
        // and the reference time is used below.
        if (!data.realTime) data.realTime = context.defaultRealTime;
        if (!data.liveTime) data.liveTime = context.defaultLiveTime;
        context.measured = std::move(data.counts);
        // These record only what the file or the settings gave, empty when neither did.
        context.realTime = data.realTime;
        context.liveTime = data.liveTime;
        // A time that neither the file nor the method gives is the method's
        // time before any sample, never the time of the previous sample.
        context.method->setRealTime(context.realTime.value_or(context.initialRealTime));
        context.method->setLiveTime(context.liveTime.value_or(context.initialLiveTime));
    }
}

// A stop seen on entry throws. A stop seen after the simulation instead returns all +infinity with
// lastFailure "stop requested".
std::vector<double> IBAChi2::calcChi2(const std::vector<std::vector<double>>& paramMatrix,
                                      const std::vector<std::string>& paramNames, bool elementalSpectra) {
    if (stopRequested.load()) {
        std::cout << "[IBAChi2::calcChi2] stop requested for calcChi2\n";
        throw IBAChi2Error("Stop requested");
    }
    // The per-row outputs of a previous call are dropped, so each call's outputs describe only its
    // own rows.
    rowSpectra.clear();
    rowElementalSpectra.clear();
    rowBreakdown.clear();
    lastFailure.clear();
    std::vector<double> result(paramMatrix.size(), kInfinity);

    // Rows that name only some parameters are completed from the project's values.
    const std::vector<std::vector<double>>* rows = &paramMatrix;
    const std::vector<std::string>* names = &paramNames;
    std::vector<std::vector<double>> completedRows;
    // Rows are completed only when baseParams has names and the given names differ from the sorted
    // list in content or order. With sorted {a, b, c}, base values 1, 2, 3, names {c, a} and row
    // {9, 8}, the completed row is {8, 2, 9}. Names unknown to baseParams are dropped.
    if (!sortedParamNames.empty() && paramNames != sortedParamNames) {
        for (const auto& row : paramMatrix) {
            // All rows are checked before any is built. A mismatch throws instead of scoring
            // +infinity, because this runs outside the try below.
            if (row.size() != paramNames.size()) {
                throw IBAMethodError("paramMatrix row size does not match paramNames size");
            }
        }
        completedRows.reserve(paramMatrix.size());
        for (const auto& row : paramMatrix) {
            std::unordered_map<std::string, double> values = baseParams;
            for (std::size_t column = 0; column < paramNames.size(); ++column) values[paramNames[column]] = row[column];
            std::vector<double> completed;
            completed.reserve(sortedParamNames.size());
            for (const std::string& name : sortedParamNames) completed.push_back(values[name]);
            completedRows.push_back(std::move(completed));
        }
        rows = &completedRows;
        names = &sortedParamNames;
    }

    // Any exception from the simulation leaves every row at +infinity, with empty breakdowns and a
    // single reason.
    try {
        simulateRows(*rows, *names, elementalSpectra);
    } catch (const std::exception& error) {
        std::cout << "[IBAChi2::calcChi2] error: " << error.what() << "\n";
        rowBreakdown.assign(paramMatrix.size(), {});
        lastFailure = std::string("the simulation failed: ") + error.what();
        return result;
    } catch (...) {
        std::cout << "[IBAChi2::calcChi2] unknown error\n";
        rowBreakdown.assign(paramMatrix.size(), {});
        lastFailure = "the simulation failed with an unknown error";
        return result;
    }

    // Each method's breakdown starts at +infinity and is replaced only by a score it reached.
    // Breakdown scores are unweighted.
    std::unordered_map<std::string, double> allFailed;
    for (const MethodCtx& context : methods) allFailed[context.name] = kInfinity;
    rowBreakdown.assign(paramMatrix.size(), allFailed);
    if (stopRequested.load()) {
        lastFailure = "stop requested";
        return result;
    }

    std::vector<double> sums(paramMatrix.size(), 0.0);
    // With no methods, every row starts as failed and stays at +infinity.
    std::vector<bool> failed(paramMatrix.size(), methods.empty());
    for (const MethodCtx& context : methods) {
        for (std::size_t row = 0; row < paramMatrix.size(); ++row) {
            std::optional<double> value;
            std::string failure = "no simulated spectrum";
            try {
                const auto simulated = rowSpectra[row].find(context.name);
                // rowSpectra has one entry per row because simulateRows sized it to the rows
                // passed in.
                if (simulated != rowSpectra[row].end()) value = scoreMethod(context, simulated->second, failure);
                // The simulator's own reason says more than the counts it left.
                if (const std::string why = context.method->simulator->itemFailure(row); !value && !why.empty()) {
                    failure = "the simulation failed: " + why;
                }
            } catch (const std::exception& error) {
                std::cout << "[IBAChi2::calcChi2] row " << row << " method " << context.name
                          << " error: " << error.what() << "\n";
                failure = error.what();
            } catch (...) {
                std::cout << "[IBAChi2::calcChi2] row " << row << " method " << context.name << " unknown error\n";
                failure = "unknown error";
            }
            if (value) {
                rowBreakdown[row][context.name] = *value;
                // With scores 2.0 and 4.0 and weights 1.0 and 0.5, the row's sum is 2.0 + 2.0 =
                // 4.0.
                sums[row] += context.chi2Weight * *value;
            } else {
                failed[row] = true;
                // Methods form the outer loop, so lastFailure ends as the last failing row of the
                // last method that failed any row.
                lastFailure = "method " + context.name + ": " + failure;
            }
        }
    }
    for (std::size_t row = 0; row < paramMatrix.size(); ++row) {
        // A row is scored only if every method scored it; one failure keeps +infinity.
        if (!failed[row]) result[row] = sums[row];
    }
    if (methods.empty()) lastFailure = "the project has no measurement method";
    return result;
}

// Rejects empty or non-finite spectra, then averages the form over the ROIs, weighted. ROIs
// scoring 10 and 20 with weights 1 and 3 give (10 + 60) / 4 = 17.5.
std::optional<double> IBAChi2::scoreMethod(const MethodCtx& context, const std::vector<double>& simulated,
                                           std::string& failure) {
    if (simulated.empty()) {
        failure = "the simulator returned no spectrum";
        return std::nullopt;
    }
    for (double count : simulated) {
        if (!std::isfinite(count)) {
            failure = "the simulated spectrum holds counts that are not finite (the simulation failed)";
            return std::nullopt;
        }
    }
    const std::vector<double>& measured = context.measured;
    const auto measuredSize = static_cast<std::int64_t>(measured.size());
    const auto simulatedSize = static_cast<std::int64_t>(simulated.size());
    double weightedSum = 0.0;
    double weightTotal = 0.0;
    for (std::size_t k = 0; k < context.rois.size(); ++k) {
        const auto [start, end] = context.rois[k];
        // Negative bounds are skipped, as is everything when no spectrum was measured, as before
        // the first setSample.
        if (start < 0 || end < 0 || measured.empty()) continue;
        const std::int64_t stop = std::min(end, measuredSize);
        // This catches reversed ROIs and those starting at or past the last measured channel.
        if (start >= stop) continue;
        // The measured slice is the reference: the simulated slice covers the
        // same channels, cut where the measurement ends and padded with zeros
        // where the simulation ends.
        const std::vector<double> measuredSlice(measured.begin() + start, measured.begin() + stop);
        // With 1024 measured and 1000 simulated channels, ROI [900, 1100) is cut to 124 channels:
        // 900 to 999 are copied and 1000 to 1023 stay 0.
        std::vector<double> simulatedSlice(measuredSlice.size(), 0.0);
        if (start < simulatedSize) {
            const std::int64_t simulatedStop = std::min(stop, simulatedSize);
            std::copy(simulated.begin() + start, simulated.begin() + simulatedStop, simulatedSlice.begin());
        }
        const double weight = k < context.roiWeights.size() ? context.roiWeights[k] : 1.0;
        weightedSum += weight * context.form.calc(measuredSlice, simulatedSlice);
        weightTotal += weight;
    }
    // A sum of exactly 0 fails as well: the forms cannot reach it on real counts.
    if (weightTotal > 0.0 && weightedSum > 0.0 && std::isfinite(weightedSum)) return weightedSum / weightTotal;
    // The negated test also counts a NaN weight total as having no positive weight.
    if (!(weightTotal > 0.0)) {
        failure = "no region of interest with a positive weight lies within the measured spectrum";
    } else if (std::isfinite(weightedSum)) {
        failure = "the chi-square over the regions of interest is not above 0";
    } else {
        failure = "the chi-square form gave a value that is not finite";
    }
    return std::nullopt;
}

void IBAChi2::simulateRows(const std::vector<std::vector<double>>& paramMatrix,
                           const std::vector<std::string>& paramNames, bool elementalSpectra) {
    // Reassigned on every call, so no row keeps spectra from an earlier batch.
    rowSpectra.assign(paramMatrix.size(), {});
    if (elementalSpectra) rowElementalSpectra.assign(paramMatrix.size(), {});

    // Every method's batch is handed over before any is waited for, so that
    // the methods' simulators work at the same time. A method that fails
    // stops the handing over; what it leaves behind is as if the methods had
    // run one after the other: the spectra of the methods before it, its error.
    std::size_t submitted = 0;
    std::exception_ptr submitFailure;
    try {
        for (; submitted < methods.size(); ++submitted) {
            methods[submitted].method->submitSpectra(paramMatrix, paramNames, elementalSpectra);
        }
    } catch (...) {
        submitFailure = std::current_exception();
    }
    // Every batch handed over is collected, also after a failure: until then
    // its simulator's workers read it.
    std::exception_ptr collectFailure;
    for (std::size_t m = 0; m < submitted; ++m) {
        MethodCtx& context = methods[m];
        try {
            SimulatedSpectra spectra = context.method->collectSpectra();
            // After the first collect failure, later batches are still collected but their spectra
            // are dropped.
            if (!collectFailure) takeSpectra(context, spectra, elementalSpectra);
        } catch (...) {
            if (!collectFailure) collectFailure = std::current_exception();
        }
    }
    // A collect error wins over a submit error. Both cannot propagate, and the collect error
    // happened later, to a batch that was handed over.
    if (collectFailure) std::rethrow_exception(collectFailure);
    if (submitFailure) std::rethrow_exception(submitFailure);
}

void IBAChi2::takeSpectra(const MethodCtx& context, SimulatedSpectra& spectra, bool elementalSpectra) {
    // Both lengths bound the loop. A method that returns fewer spectra than rows leaves those rows
    // without its entry, which calcChi2 reports as "no simulated spectrum".
    for (std::size_t row = 0; row < spectra.size() && row < rowSpectra.size(); ++row) {
        rowSpectra[row][context.name] = std::move(spectra[row]);
    }
    if (elementalSpectra) {
        const ElementalSpectra32& elemental = context.method->lastElementalSpectra32;
        for (std::size_t row = 0; row < elemental.size() && row < rowElementalSpectra.size(); ++row) {
            // The per-element spectra are copied because lastElementalSpectra32 stays with the
            // method.
            rowElementalSpectra[row][context.name] = elemental[row];
        }
    }
}

std::unordered_map<std::string, std::vector<std::vector<double>>> IBAChi2::calcSpectra(
    const std::vector<std::vector<double>>& paramMatrix, const std::vector<std::string>& paramNames,
    bool elementalSpectra) {
    // Unlike calcChi2, this neither completes rows from baseParams, checks for a stop, nor catches
    // simulation errors.
    simulateRows(paramMatrix, paramNames, elementalSpectra);
    std::unordered_map<std::string, std::vector<std::vector<double>>> result;
    for (const MethodCtx& context : methods) {
        std::vector<std::vector<double>>& spectra = result[context.name];
        for (const MethodSpectra& row : rowSpectra) {
            auto it = row.find(context.name);
            // A method's list holds only the leading rows it simulated; the first gap ends it.
            if (it == row.end()) break;
            // The spectra are copied because rowSpectra keeps its own copy after this call.
            spectra.push_back(it->second);
        }
    }
    return result;
}

MethodSpectra IBAChi2::calcSpectrum(const std::vector<double>& values, const std::vector<std::string>& paramNames) {
    MethodSpectra result;
    for (MethodCtx& context : methods) {
        // Methods run one after another here, without per-element spectra, and each method's
        // lastSpectra becomes this single spectrum.
        result[context.name] = context.method->calcSpectrum(values, paramNames, false);
    }
    return result;
}

StateFileExport IBAChi2::exportStates(const std::string& sample, const std::string& folder) const {
    checkSampleName(sample);
    // Folder "out", sample "S01" and suffix "RBS" give "out/S01_RBS.xnra".
    const std::string prefix = withTrailingSlash(folder);
    StateFileExport exported;
    for (const MethodCtx& context : methods) {
        // A method without an IBAMethod is neither written nor counted as a failure.
        if (!context.method) continue;
        if (!context.measured.empty() && !context.method->lastSpectra.empty()) {
            // The spectrum passed here is that of the first row of the method's last batch. Its
            // return value is ignored, so the state file is written even when no spectra were
            // taken.
            context.method->setExportSpectra(context.measured, context.method->lastSpectra.front());
        }
        const std::string path = prefix + sample + "_" + context.fileSuffix + ".xnra";
        if (context.method->exportState(path)) {
            ++exported.written;
            continue;
        }
        StateFileFailure failure{context.name, path, context.method->simulator->saveFailure()};
        const std::string line = "[IBAChi2::exportStates] Could not write the state file of sample '" + sample +
                                 "' to " + path + " (method " + failure.method + "): " + failure.reason;
        std::cout << line << "\n";
        Logger::log(line);
        exported.failures.push_back(std::move(failure));
    }
    return exported;
}

void IBAChi2::requestStop() {
    // Nothing here clears the flag, so once it is set every later calcChi2 throws.
    stopRequested.store(true);
    for (MethodCtx& context : methods) {
        // Each simulator is told as well, so batches it is running can end early.
        if (context.method) context.method->requestStop();
    }
}

std::vector<std::pair<std::string, double>> IBAChi2::setupParameterValues() const {
    std::vector<std::pair<std::string, double>> values;
    for (const MethodCtx& context : methods) {
        // Each method gives one pair per setup field, named "<method>_<field>", in method order.
        const auto own = context.method->setupParameterValues();
        values.insert(values.end(), own.begin(), own.end());
    }
    return values;
}

MethodSpectra IBAChi2::measuredData() const {
    MethodSpectra data;
    // Each entry is a copy; it is empty for a method before the first setSample.
    for (const MethodCtx& context : methods) data[context.name] = context.measured;
    return data;
}

}  // namespace dorvane
