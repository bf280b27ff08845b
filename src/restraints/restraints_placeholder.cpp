// Library of this subsystem; its units are added file by file.
namespace quarn {}
