// The program core's library; its units arrive with the central data.
namespace quarn {}
