// The simulated phone's BFB chunk reader, data-frame assembly and OBEX server fed arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/bfb_codec.h"
#include "sim/file_tree.h"
#include "sim/obex_server.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  phonesim::FileTree files;
  files.memory_total = 65536;
  phonesim::FileNode* folder = phonesim::FileTree::AddChild(files.root(), "Bitmap", true);
  phonesim::FileTree::AddChild(folder, "a.bmp", false)->data.assign(100, 1);
  phonesim::ObexServer server(&files, 0x0800);
  // Open a connection first so that every request kind is reachable.
  std::vector<uint8_t> connect{0x80, 0x00, 0x1A, 0x10, 0x00, 0x40, 0x06, 0x46, 0x00, 0x13, 0x6B, 0x01, 0xCB,
                               0x31, 0x41, 0x06, 0x11, 0xD4, 0x9A, 0x77, 0x00, 0x50, 0xDA, 0x3F, 0x47, 0x1F};
  server.Handle(connect);
  std::vector<uint8_t> in(data, data + size);
  phonesim::ChunkReader reader;
  phonesim::DataFrameAssembler assembler;
  phonesim::Chunk chunk;
  while (true) {
    auto status = reader.Next(in, &chunk);
    if (status == phonesim::ChunkReader::Status::kNeedMore) break;
    if (status == phonesim::ChunkReader::Status::kBad) continue;
    if (chunk.type != 0x16) {
      server.Handle(chunk.payload);  // raw packets straight to the server as well
      continue;
    }
    if (assembler.Add(chunk.payload) == phonesim::DataFrameAssembler::Status::kPacket) server.Handle(assembler.packet());
  }
  return 0;
}
