// Build-time tool: compresses one file with Brotli at the highest quality, so that
// the built-in pages ship compressed inside the program.
//   brotli_compress INPUT OUTPUT
#include <brotli/encode.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s INPUT OUTPUT\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "brotli_compress: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string input{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

  std::vector<std::uint8_t> output(BrotliEncoderMaxCompressedSize(input.size()));
  std::size_t size = output.size();
  if (BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT,
                            input.size(), reinterpret_cast<const std::uint8_t*>(input.data()),
                            &size, output.data()) != BROTLI_TRUE) {
    std::fprintf(stderr, "brotli_compress: compression of %s failed\n", argv[1]);
    return 1;
  }

  // Written beside the target first, so that a failed run never leaves a truncated output.
  const std::string temp = std::string(argv[2]) + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(output.data()), static_cast<std::streamsize>(size));
    if (!out.flush()) {
      std::fprintf(stderr, "brotli_compress: cannot write %s\n", temp.c_str());
      return 1;
    }
  }
  if (std::rename(temp.c_str(), argv[2]) != 0) {
    std::fprintf(stderr, "brotli_compress: cannot rename %s\n", temp.c_str());
    return 1;
  }
  return 0;
}
