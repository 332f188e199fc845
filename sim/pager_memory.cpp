#include "sim/pager_memory.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace qrv47::sim {

PagerMemory PagerMemory::erased() {
    PagerMemory m;
    m.bytes_.fill(0xFF);
    return m;
}

PagerMemory PagerMemory::factory(const PagerImage& image) {
    PagerMemory m = erased();
    std::copy(image.begin(), image.end(), m.bytes_.begin());
    return m;
}

Status PagerMemory::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Status::error("cannot open memory file " + path + ": " + std::strerror(errno));
    std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return Status::error("cannot read memory file " + path);
    if (data.size() > static_cast<std::size_t>(kSize))
        return Status::error("memory file " + path + " is larger than " + std::to_string(kSize) +
                             " bytes");
    bytes_.fill(0xFF);
    for (std::size_t i = 0; i < data.size(); ++i) bytes_[i] = static_cast<std::uint8_t>(data[i]);
    return Status::ok();
}

Status PagerMemory::save(const std::string& path) const {
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return Status::error("cannot create " + tmp + ": " + std::strerror(errno));
        out.write(reinterpret_cast<const char*>(bytes_.data()), kSize);
        out.flush();
        if (!out) {
            std::remove(tmp.c_str());
            return Status::error("cannot write " + tmp);
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        std::remove(tmp.c_str());
        return Status::error("cannot replace " + path + ": " + why);
    }
    return Status::ok();
}

PagerImage PagerMemory::image() const {
    PagerImage image{};
    std::copy(bytes_.begin(), bytes_.begin() + kImageSize, image.begin());
    return image;
}

}  // namespace qrv47::sim
