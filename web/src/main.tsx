// Entry of the main window's web user interface.
import { boot } from "./app/boot";
import "./fonts.css";
import "./ui/styles/index.css";

boot(document.getElementById("root")!);
