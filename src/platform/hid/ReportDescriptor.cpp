/*
 * Parses a HID report descriptor into top-level collections whose capability lists and lengths
 * ReportData reads. Parser::Run walks the items in order. Global items update a state that Push
 * and Pop can save and restore, and local usages pile up until the next main item consumes and
 * clears them. Each Input, Output or Feature item adds its bits to the running length of its kind
 * and report id, then becomes array, button or value capabilities placed at the offset that length
 * had before. Finish derives byte lengths and counts once every item is read. Any error empties
 * the collections, so a caller gets either all collections or none.
 */
#include "platform/hid/ReportDescriptor.h"

#include <algorithm>
#include <optional>

namespace korvan::platform {
namespace {

// The longest report a 16-bit byte length can describe, id byte included.
constexpr std::uint64_t kMaxReportBits = (0xFFFFull - 1) * 8;

// The item type is bits 2 and 3 of the prefix byte; value 3 is reserved and ignored.
enum ItemType : std::uint8_t { kMain = 0, kGlobal = 1, kLocal = 2 };

// The tag is the prefix byte's upper four bits.
enum MainTag : std::uint8_t {
    kInput = 0x8,
    kOutput = 0x9,
    kCollection = 0xA,
    kFeature = 0xB,
    kEndCollection = 0xC,
};

enum GlobalTag : std::uint8_t {
    kUsagePage = 0x0,
    kLogicalMin = 0x1,
    kLogicalMax = 0x2,
    kPhysicalMin = 0x3,
    kPhysicalMax = 0x4,
    kUnitExponent = 0x5,
    kUnit = 0x6,
    kReportSize = 0x7,
    kReportId = 0x8,
    kReportCount = 0x9,
    kPush = 0xA,
    kPop = 0xB,
};

enum LocalTag : std::uint8_t { kUsage = 0x0, kUsageMin = 0x1, kUsageMax = 0x2 };

// These bits are in a main item's data, which Report masks to 9 bits.
constexpr std::uint16_t kConstantFlag = 0x01;
constexpr std::uint16_t kVariableFlag = 0x02;
constexpr std::uint16_t kRelativeFlag = 0x04;
constexpr std::uint16_t kNullStateFlag = 0x40;

// An item's data with its size, so signed and unsigned readings are both available.
struct ItemData {
    std::uint32_t value = 0;
    std::uint8_t size = 0;

    // Sign-extends from the item's own size. A 1-byte 0x81 is -127, while a 2-byte 0x0081 is 129.
    // Sizes 0 and 4 fall to the default.
    std::int32_t Signed() const {
        switch (size) {
            case 1:
                return static_cast<std::int8_t>(value);
            case 2:
                return static_cast<std::int16_t>(value);
            default:
                return static_cast<std::int32_t>(value);
        }
    }
};

// Copied as a whole by Push and Pop, so a Pop restores every global field at once.
struct GlobalState {
    std::uint16_t usagePage = 0;
    ItemData logicalMin, logicalMax, physicalMin, physicalMax;
    std::uint32_t unitExponent = 0;
    std::uint32_t unit = 0;
    std::uint32_t reportSize = 0;
    std::uint8_t reportId = 0;
    std::uint32_t reportCount = 0;
};

// A usage or usage range as declared; the page of a short usage is resolved at the main item.
struct UsageEntry {
    std::uint32_t min = 0;
    std::uint32_t max = 0;
    bool extended = false;  // 4-byte usage: page in the high word
    bool range = false;
};

struct ResolvedUsage {
    std::uint16_t page = 0;
    std::uint16_t min = 0;
    std::uint16_t max = 0;
    bool range = false;
    // Computed in 32 bits, so the full range 0..0xFFFF spans 65536.
    std::uint32_t Span() const { return static_cast<std::uint32_t>(max - min) + 1; }
};

// Logical and physical maxima read as unsigned when their minimum is not negative, as most
// descriptors intend "26 FF 00" or "25 FF" with a zero minimum.
std::pair<std::int32_t, std::int32_t> Range(const ItemData& min, const ItemData& max) {
    // With a size-1 minimum 0 and maximum 0xFF, Signed would give -1, so the maximum is read as
    // 255. With minimum 0xFF (-1) and maximum 0x7F, both are read signed.
    const std::int32_t lo = min.Signed();
    const std::int32_t hi = lo < 0 ? max.Signed() : static_cast<std::int32_t>(max.value);
    return {lo, hi};
}

class Parser {
  public:
    // The loop stops at the first error SetError records; truncation returns at once through Fail.
    DescriptorParseResult Run(std::span<const std::uint8_t> d) {
        std::size_t i = 0;
        while (i < d.size() && result_.ok()) {
            const std::uint8_t prefix = d[i++];
            // The byte after 0xFE is the data size and the next byte is the tag. "FE 03 t a b c"
            // advances past 2 + 3 bytes.
            if (prefix == 0xFE) {  // long item: size, tag, data; no defined meaning
                if (i + 2 > d.size()) return Fail("truncated long item");
                const std::size_t size = d[i];
                i += 2 + size;
                if (i > d.size()) return Fail("truncated long item");
                continue;
            }
            // Size code 3 means 4 data bytes; the data is little-endian.
            const std::uint8_t sizeCode = prefix & 0x3;
            const std::uint8_t size = sizeCode == 3 ? 4 : sizeCode;
            if (i + size > d.size()) return Fail("truncated item");
            ItemData data{0, size};
            for (std::uint8_t b = 0; b < size; ++b)
                data.value |= static_cast<std::uint32_t>(d[i + b]) << (8 * b);
            i += size;
            const auto type = static_cast<std::uint8_t>((prefix >> 2) & 0x3);
            const auto tag = static_cast<std::uint8_t>(prefix >> 4);
            switch (type) {
                case kMain:
                    Main(tag, data);
                    break;
                case kGlobal:
                    Global(tag, data);
                    break;
                case kLocal:
                    Local(tag, data);
                    break;
                default:
                    break;  // reserved item type
            }
        }
        // SetError leaves the collections in place, so they are emptied here on failure, and
        // Finish runs only on success.
        if (result_.ok()) Finish();
        if (!result_.ok()) result_.collections.clear();
        return std::move(result_);
    }

  private:
    DescriptorParseResult Fail(std::string message) {
        result_.error = std::move(message);
        result_.collections.clear();
        return std::move(result_);
    }
    // Only the first error is kept.
    void SetError(std::string message) {
        if (result_.ok()) result_.error = std::move(message);
    }

    void Global(std::uint8_t tag, const ItemData& data) {
        switch (tag) {
            case kUsagePage:
                global_.usagePage = static_cast<std::uint16_t>(data.value);
                break;
            case kLogicalMin:
                global_.logicalMin = data;
                break;
            case kLogicalMax:
                global_.logicalMax = data;
                break;
            case kPhysicalMin:
                global_.physicalMin = data;
                break;
            case kPhysicalMax:
                global_.physicalMax = data;
                break;
            case kUnitExponent:
                global_.unitExponent = data.value;
                break;
            case kUnit:
                global_.unit = data.value;
                break;
            case kReportSize:
                global_.reportSize = data.value;
                break;
            case kReportCount:
                global_.reportCount = data.value;
                break;
            case kReportId:
                // Report id 0 is reserved for descriptors that number no reports.
                if (data.value == 0 || data.value > 0xFF)
                    return SetError("report id 0 or above 255");
                global_.reportId = static_cast<std::uint8_t>(data.value);
                break;
            case kPush:
                // The depth limit bounds the stack's growth.
                if (stack_.size() >= 64) return SetError("push stack too deep");
                stack_.push_back(global_);
                break;
            case kPop:
                if (stack_.empty()) return SetError("pop without push");
                global_ = stack_.back();
                stack_.pop_back();
                break;
            default:
                break;
        }
    }

    void Local(std::uint8_t tag, const ItemData& data) {
        switch (tag) {
            case kUsage:
                // A 4-byte usage carries its own page in the high word.
                usages_.push_back({data.value, data.value, data.size == 4, false});
                break;
            case kUsageMin:
                // Minimum and maximum may come in either order; the range is built once both are
                // pending. A second minimum before any maximum replaces the first.
                pendingMin_ = data;
                CompleteRange();
                break;
            case kUsageMax:
                pendingMax_ = data;
                CompleteRange();
                break;
            default:
                break;  // designators, strings, delimiters carry nothing we use
        }
    }

    void CompleteRange() {
        if (!pendingMin_ || !pendingMax_) return;
        const std::uint32_t min = pendingMin_->value;
        std::uint32_t max = pendingMax_->value;
        const bool extended = pendingMin_->size == 4;
        // An extended minimum with a short maximum keeps the minimum's page.
        if (extended && pendingMax_->size != 4) max = (min & 0xFFFF0000u) | (max & 0xFFFFu);
        pendingMin_.reset();
        pendingMax_.reset();
        // Ranges are compared on the low word. An extended range may not cross pages.
        if ((max & 0xFFFF) < (min & 0xFFFF) || (extended && (max >> 16) != (min >> 16)))
            return SetError("usage range runs backwards");
        usages_.push_back({min, max, extended, true});
    }

    void ClearLocals() {
        usages_.clear();
        pendingMin_.reset();
        pendingMax_.reset();
    }

    // Short usages take the usage page current at the main item, so a Usage Page given after a
    // Usage still applies to it.
    std::vector<ResolvedUsage> ResolveUsages() const {
        std::vector<ResolvedUsage> resolved;
        resolved.reserve(usages_.size());
        for (const UsageEntry& u : usages_) {
            const auto page =
                u.extended ? static_cast<std::uint16_t>(u.min >> 16) : global_.usagePage;
            resolved.push_back({page, static_cast<std::uint16_t>(u.min & 0xFFFF),
                                static_cast<std::uint16_t>(u.max & 0xFFFF), u.range});
        }
        return resolved;
    }

    // Locals are cleared after every main item, including collections and unknown tags.
    void Main(std::uint8_t tag, const ItemData& data) {
        switch (tag) {
            case kCollection:
                OpenCollection();
                break;
            case kEndCollection:
                // An extra End Collection at depth 0 is ignored.
                if (depth_ > 0) --depth_;
                break;
            case kInput:
                Report(ReportKind::Input, data);
                break;
            case kOutput:
                Report(ReportKind::Output, data);
                break;
            case kFeature:
                Report(ReportKind::Feature, data);
                break;
            default:
                break;
        }
        ClearLocals();
    }

    // Only a depth-0 collection creates a TopLevelCollection, named by its first usage. Every
    // collection, nested ones included, adds to the current top-level one's link-node count.
    void OpenCollection() {
        if (depth_ == 0) {
            TopLevelCollection tlc;
            const auto usages = ResolveUsages();
            tlc.usagePage = usages.empty() ? global_.usagePage : usages.front().page;
            tlc.usage = usages.empty() ? 0 : usages.front().min;
            result_.collections.push_back(std::move(tlc));
        }
        ++result_.collections.back().caps.numberLinkCollectionNodes;
        ++depth_;
    }

    // Items outside every collection count no bits at all. Otherwise the item's reportSize ×
    // reportCount bits are appended to its kind and report id. Size 8 and count 3 on id 2, after
    // 16 bits, give offset 16 and a new total of 40.
    void Report(ReportKind kind, const ItemData& data) {
        if (depth_ == 0 || result_.collections.empty()) return;  // outside any collection
        TopLevelCollection& tlc = result_.collections.back();
        const auto k = static_cast<std::size_t>(kind);
        const std::uint64_t bits =
            static_cast<std::uint64_t>(global_.reportSize) * global_.reportCount;
        // The entry is created even for zero bits, so any report item makes its id known.
        std::uint32_t& total = tlc.reportBits[k][global_.reportId];
        if (global_.reportId != 0) tlc.usesReportIds = true;
        // Checked before adding, so the 32-bit total can never exceed kMaxReportBits.
        if (total + bits > kMaxReportBits) return SetError("report longer than 65534 bytes");
        const auto offset = total;
        total += static_cast<std::uint32_t>(bits);

        const auto flags = static_cast<std::uint16_t>(data.value & 0x1FF);
        // Constant or zero-size fields take up bits but produce no capability.
        if ((flags & kConstantFlag) || bits == 0) return;  // padding
        auto usages = ResolveUsages();
        // With no usage declared, a single usage 0 on the current page describes the fields.
        if (usages.empty()) usages.push_back({global_.usagePage, 0, 0, false});
        const FieldPlacement whole{
            offset, static_cast<std::uint16_t>(std::min<std::uint32_t>(global_.reportSize, 0xFFFF)),
            global_.reportCount};
        // With the variable bit clear, array capabilities share all fields. Variable 1-bit fields
        // become buttons, and any other variable fields become values.
        if (!(flags & kVariableFlag))
            AddArray(tlc, k, flags, usages, whole);
        else if (global_.reportSize == 1)
            AddButtons(tlc, k, flags, usages, whole);
        else
            AddValues(tlc, k, flags, usages, whole);
    }

    // Data indices run on per kind across all collections, because dataIndex_ is never reset; each
    // usage in the range takes one.
    HidButtonCaps ButtonCap(std::size_t k, std::uint16_t flags, const ResolvedUsage& u) {
        HidButtonCaps cap;
        cap.usagePage = u.page;
        cap.reportId = global_.reportId;
        cap.bitField = flags;
        cap.isRange = u.range;
        cap.isAbsolute = !(flags & kRelativeFlag);
        cap.usageMin = u.min;
        cap.usageMax = u.max;
        std::tie(cap.logicalMin, cap.logicalMax) = Range(global_.logicalMin, global_.logicalMax);
        cap.dataIndexMin = dataIndex_[k];
        dataIndex_[k] = static_cast<std::uint16_t>(dataIndex_[k] + u.Span());
        cap.dataIndexMax = static_cast<std::uint16_t>(dataIndex_[k] - 1);
        return cap;
    }

    // Every usage gets the whole placement and a base equal to the count of usages before it.
    // Array caps of ranges 1..3 and 10..11 get bases 0 and 3, so selector logicalMin + 4 means
    // usage 11.
    void AddArray(TopLevelCollection& tlc, std::size_t k, std::uint16_t flags,
                  const std::vector<ResolvedUsage>& usages, const FieldPlacement& whole) {
        std::uint32_t indexBase = 0;
        for (const ResolvedUsage& u : usages) {
            HidButtonCaps cap = ButtonCap(k, flags, u);
            cap.isArray = true;
            cap.arrayIndexBase = indexBase;
            cap.placement = whole;
            indexBase += u.Span();
            tlc.buttonCaps[k].push_back(cap);
        }
    }

    // Usages take consecutive 1-bit fields in order, and a range is cut when the fields run out.
    // With count 5 and ranges 1..3 and 10..12, the caps are 1..3 at offset + 0 (3 fields) and
    // 10..11 at offset + 3 (2 fields). Later usages are dropped, and fields left without a usage
    // get no capability.
    void AddButtons(TopLevelCollection& tlc, std::size_t k, std::uint16_t flags,
                    const std::vector<ResolvedUsage>& usages, const FieldPlacement& whole) {
        std::uint32_t field = 0;
        for (ResolvedUsage u : usages) {
            if (field >= whole.reportCount) break;
            const std::uint32_t n = std::min(u.Span(), whole.reportCount - field);
            u.max = static_cast<std::uint16_t>(u.min + n - 1);
            HidButtonCaps cap = ButtonCap(k, flags, u);
            cap.placement = {whole.bitOffset + field, 1, n};
            field += n;
            tlc.buttonCaps[k].push_back(cap);
        }
    }

    // Like AddButtons, but each field is bitSize wide, and the last usage takes every remaining
    // field as a value array. With count 4 and usages X and Y, X gets one field at the offset and
    // Y gets three fields at offset + bitSize. Data indices still follow the usage span, not the
    // field count.
    void AddValues(TopLevelCollection& tlc, std::size_t k, std::uint16_t flags,
                   const std::vector<ResolvedUsage>& usages, const FieldPlacement& whole) {
        std::uint32_t field = 0;
        for (std::size_t i = 0; i < usages.size() && field < whole.reportCount; ++i) {
            ResolvedUsage u = usages[i];
            std::uint32_t n = std::min(u.Span(), whole.reportCount - field);
            u.max = static_cast<std::uint16_t>(u.min + n - 1);
            // Fields beyond the declared usages repeat the last usage (a value array).
            if (i + 1 == usages.size()) n = whole.reportCount - field;
            HidValueCaps cap;
            cap.usagePage = u.page;
            cap.reportId = global_.reportId;
            cap.bitField = flags;
            cap.isRange = u.range;
            cap.isAbsolute = !(flags & kRelativeFlag);
            cap.hasNull = (flags & kNullStateFlag) != 0;
            cap.usageMin = u.min;
            cap.usageMax = u.max;
            std::tie(cap.logicalMin, cap.logicalMax) =
                Range(global_.logicalMin, global_.logicalMax);
            std::tie(cap.physicalMin, cap.physicalMax) =
                Range(global_.physicalMin, global_.physicalMax);
            cap.units = global_.unit;
            cap.unitsExp = global_.unitExponent;
            cap.dataIndexMin = dataIndex_[k];
            dataIndex_[k] = static_cast<std::uint16_t>(dataIndex_[k] + u.Span());
            cap.dataIndexMax = static_cast<std::uint16_t>(dataIndex_[k] - 1);
            cap.placement = {whole.bitOffset + field * whole.bitSize, whole.bitSize, n};
            field += n;
            tlc.valueCaps[k].push_back(cap);
        }
    }

    void Finish() {
        for (TopLevelCollection& tlc : result_.collections) {
            // Each byte length is the largest over report ids of ceil(bits / 8) plus 1 for the id
            // byte; 20 bits give 4. The bits limit keeps this within 16 bits.
            std::array<std::uint16_t, kReportKinds> lengths{};
            for (std::size_t k = 0; k < kReportKinds; ++k)
                for (const auto& [id, bits] : tlc.reportBits[k])
                    lengths[k] = std::max<std::uint16_t>(
                        lengths[k], static_cast<std::uint16_t>((bits + 7) / 8 + 1));
            HidCaps& c = tlc.caps;
            c.usagePage = tlc.usagePage;
            c.usage = tlc.usage;
            c.inputReportByteLength = lengths[0];
            c.outputReportByteLength = lengths[1];
            c.featureReportByteLength = lengths[2];
            c.numberInputButtonCaps = static_cast<std::uint16_t>(tlc.buttonCaps[0].size());
            c.numberInputValueCaps = static_cast<std::uint16_t>(tlc.valueCaps[0].size());
            c.numberOutputButtonCaps = static_cast<std::uint16_t>(tlc.buttonCaps[1].size());
            c.numberOutputValueCaps = static_cast<std::uint16_t>(tlc.valueCaps[1].size());
            c.numberFeatureButtonCaps = static_cast<std::uint16_t>(tlc.buttonCaps[2].size());
            c.numberFeatureValueCaps = static_cast<std::uint16_t>(tlc.valueCaps[2].size());
        }
        // Data indices are numbered per kind across the interface; count them per collection.
        for (TopLevelCollection& tlc : result_.collections) {
            // Sums each capability's data index range, so each count covers only that collection's
            // own indices.
            std::array<std::uint32_t, kReportKinds> indices{};
            for (std::size_t k = 0; k < kReportKinds; ++k) {
                for (const auto& b : tlc.buttonCaps[k])
                    indices[k] += b.dataIndexMax - b.dataIndexMin + 1u;
                for (const auto& v : tlc.valueCaps[k])
                    indices[k] += v.dataIndexMax - v.dataIndexMin + 1u;
            }
            tlc.caps.numberInputDataIndices = static_cast<std::uint16_t>(indices[0]);
            tlc.caps.numberOutputDataIndices = static_cast<std::uint16_t>(indices[1]);
            tlc.caps.numberFeatureDataIndices = static_cast<std::uint16_t>(indices[2]);
        }
    }

    DescriptorParseResult result_;
    GlobalState global_;
    std::vector<GlobalState> stack_;
    std::vector<UsageEntry> usages_;
    std::optional<ItemData> pendingMin_, pendingMax_;
    std::array<std::uint16_t, kReportKinds> dataIndex_{};
    int depth_ = 0;
};

}  // namespace

// Lists every id that had at least one item of this kind inside a collection.
std::vector<std::uint8_t> TopLevelCollection::ReportIds(ReportKind kind) const {
    std::vector<std::uint8_t> ids;
    for (const auto& [id, bits] : reportBits[static_cast<std::size_t>(kind)]) ids.push_back(id);
    return ids;
}

// Gathers ids of every kind, sorted and with duplicates removed.
std::vector<std::uint8_t> TopLevelCollection::AllReportIds() const {
    std::vector<std::uint8_t> ids;
    for (const auto& perKind : reportBits)
        for (const auto& [id, bits] : perKind) ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

bool TopLevelCollection::HasReport(ReportKind kind, std::uint8_t reportId) const {
    return reportBits[static_cast<std::size_t>(kind)].contains(reportId);
}

// Returns 0 for an unknown id; otherwise it uses the same formula as Finish, but for one id.
std::uint32_t TopLevelCollection::ReportByteLength(ReportKind kind, std::uint8_t reportId) const {
    const auto& perKind = reportBits[static_cast<std::size_t>(kind)];
    const auto it = perKind.find(reportId);
    return it == perKind.end() ? 0 : (it->second + 7) / 8 + 1;
}

DescriptorParseResult ParseReportDescriptor(std::span<const std::uint8_t> descriptor) {
    return Parser().Run(descriptor);
}

// Accepts pairs of hex digits with optional separators between bytes and an optional 0x only at a
// byte boundary. "0x05, 01" gives 05 01, while "0 5", an odd digit count or any other character
// fails. On failure, `out` keeps the bytes read so far.
bool ParseHexBytes(std::string_view text, std::vector<std::uint8_t>& out) {
    out.clear();
    int high = -1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
            high < 0) {
            ++i;
            continue;
        }
        int nibble = -1;
        if (c >= '0' && c <= '9')
            nibble = c - '0';
        else if (c >= 'a' && c <= 'f')
            nibble = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            nibble = c - 'A' + 10;
        else if (c == ' ' || c == ',' || c == '\n' || c == '\r' || c == '\t' || c == ':') {
            if (high >= 0) return false;  // a lone digit
            continue;
        } else {
            return false;
        }
        if (high < 0) {
            high = nibble;
        } else {
            out.push_back(static_cast<std::uint8_t>(high << 4 | nibble));
            high = -1;
        }
    }
    return high < 0;
}

}  // namespace korvan::platform
