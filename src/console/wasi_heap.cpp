// The web edition's heap, in place of the C library's general allocator,
// which is a third of the module every browser that opens the page is sent.
// A run's blocks are the table's one and a few for the C library's streams,
// all given back by the end of each copy: blocks are laid one after another,
// and freeing one gives back, at the top, it and every freed block below it.
// Built only into the WebAssembly module (cmake/web-edition.cmake).
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" unsigned char __heap_base;

namespace {

constexpr std::uint64_t WASM_PAGE_BYTES = 65536;

// Before each block, its size, the block laid before it and whether it is
// freed, in as many bytes as malloc's alignment.
struct BlockHeader {
    std::uint32_t bytes;
    std::uint32_t below;
    std::uint32_t freed;
};
constexpr std::uint64_t BLOCK_ALIGNMENT = 16;
static_assert(alignof(std::max_align_t) <= BLOCK_ALIGNMENT, "malloc's alignment");
static_assert(sizeof(BlockHeader) <= BLOCK_ALIGNMENT, "a header keeps the block aligned");

// Where the next block may start, and the header of the last block laid;
// 0 before the first. Set by the first malloc, since the page's host takes a
// block before the module's constructors run.
std::uint32_t heapTop = 0;
std::uint32_t topBlock = 0;

BlockHeader *headerAt(std::uint32_t at)
{
    return reinterpret_cast<BlockHeader *>(static_cast<std::uintptr_t>(at));
}

BlockHeader *headerOf(void *block)
{
    return reinterpret_cast<BlockHeader *>(static_cast<unsigned char *>(block) - BLOCK_ALIGNMENT);
}

}  // namespace

/// A block of `bytes`, aligned for any object; null when memory cannot grow
/// to hold it.
extern "C" void *malloc(std::size_t bytes)
{
    if (heapTop == 0) {
        heapTop = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&__heap_base));
    }
    std::uint64_t start = (heapTop + BLOCK_ALIGNMENT - 1) / BLOCK_ALIGNMENT * BLOCK_ALIGNMENT;
    std::uint64_t end = start + BLOCK_ALIGNMENT + bytes;
    std::uint64_t held = __builtin_wasm_memory_size(0) * WASM_PAGE_BYTES;
    std::uint64_t pagesShort =
        end > held ? (end - held + WASM_PAGE_BYTES - 1) / WASM_PAGE_BYTES : 0;
    if (end > UINT32_MAX ||
        (pagesShort != 0 &&
         __builtin_wasm_memory_grow(0, static_cast<std::size_t>(pagesShort)) == SIZE_MAX)) {
        return nullptr;
    }
    auto header = static_cast<std::uint32_t>(start);
    *headerAt(header) = {static_cast<std::uint32_t>(bytes), topBlock, 0};
    topBlock = header;
    heapTop = static_cast<std::uint32_t>(end);
    return reinterpret_cast<unsigned char *>(headerAt(header)) + BLOCK_ALIGNMENT;
}

/// Gives `block` back; memory is reused once every block above it is freed.
extern "C" void free(void *block)
{
    if (block == nullptr) {
        return;
    }
    headerOf(block)->freed = 1;
    while (topBlock != 0 && headerAt(topBlock)->freed != 0) {
        heapTop = topBlock;
        topBlock = headerAt(topBlock)->below;
    }
}

/// A block of `count` objects of `size` bytes, all zero; null when that is
/// more than memory holds.
extern "C" void *calloc(std::size_t count, std::size_t size)
{
    if (size != 0 && count > SIZE_MAX / size) {
        return nullptr;
    }
    void *block = malloc(count * size);
    return block == nullptr ? nullptr : std::memset(block, 0, count * size);
}

/// `block`'s bytes, as many as fit, in a block of `bytes`; `block` is freed
/// once they are, and kept when there is no room for them.
extern "C" void *realloc(void *block, std::size_t bytes)
{
    void *moved = malloc(bytes);
    if (moved == nullptr || block == nullptr) {
        return moved;
    }
    std::size_t held = headerOf(block)->bytes;
    std::memcpy(moved, block, held < bytes ? held : bytes);
    free(block);
    return moved;
}
