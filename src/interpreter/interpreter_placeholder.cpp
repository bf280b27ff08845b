// The interpreter's library; its units arrive with the command language.
namespace quarn {}
